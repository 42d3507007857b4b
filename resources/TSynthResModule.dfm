object SynthResModule: TSynthResModule
  object WheelMenu: TPopupMenu
    AutoHotkeys = maManual
    AutoLineReduction = maManual
    OnPopup = WheelMenuPopup
    object ResetMenu: TMenuItem
      Caption = '&Reset'
      OnClick = ResetMenuClick
    end
    object N1: TMenuItem
      Caption = '-'
    end
  end
end
