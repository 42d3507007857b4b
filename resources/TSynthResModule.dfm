object SynthResModule: TSynthResModule
  object WheelMenu: TQuickPopupMenu
    AutoHotkeys = maManual
    AutoLineReduction = maManual
    OnPopup = WheelMenuPopup
    object ResetMenu: TQuickMenuItem
      Caption = '&Reset'
      OnClick = ResetMenuClick
    end
    object N1: TQuickMenuItem
      Caption = '-'
    end
  end
end
