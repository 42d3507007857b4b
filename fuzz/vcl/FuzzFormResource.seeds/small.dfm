object X: TForm
  Tag = $7FFFFFFF
  object M: TPopupMenu
  end
end
