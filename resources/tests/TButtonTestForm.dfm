object ButtonTestForm: TButtonTestForm
  Left = 0
  Top = 0
  Caption = 'Buttons'
  Font.Height = -11
  Font.Name = 'Tahoma'
  BorderStyle = bsNone
  ClientHeight = 100
  ClientWidth = 200
  PixelsPerInch = 96
  object TabBtn: TQuickBtn
    Left = -1
    Top = 23
    Width = 36
    Height = 52
    Caption = '1'
    Color = $003E382D
    Transparent = True
    Solid = False
    Options = [tbShowPressed, tbBorder, tbTransparent, tbTextCenterUpper]
    Options2 = []
    Style = FS_SoberPlain
    Spacing = 0
    TopRightCorner = BC_Arrow_Out_H
    BottomRightCorner = BC_Arrow_Out_H
  end
  object InvBtn: TQuickBtn
    Left = 152
    Top = 51
    Width = 34
    Height = 34
    Color = $0058E7B1
    Hint = '|Invert osc 1'
    Transparent = True
    Options = [tbDirectClick, tbHasDownGlyph, tbTransparent, tbTextCenterGlyph]
    Style = FS_SoberOutlineSwitch
    Spacing = 0
    AccelKey = 73
    FXType = FX_Blend
    FXWhen = FX_OnOver
    TopLeftCorner = BC_Rounded_Full
    TopRightCorner = BC_Rounded_Full
    BottomRightCorner = BC_Rounded_Full
    BottomLeftCorner = BC_Rounded_Full
    ILIndex = 26
    Down = True
    OnClick = InvClick
  end
  object AMBtn: TVectorCheckBox
    Left = 5
    Top = 60
    Width = 88
    Height = 31
    Caption = 'AM OSC 3'
    ParentColor = True
    Options = [tbDirectClick, tbHasDownGlyph, tbTransparent, tbTextCenterUpper]
    FXType = FX_Blend
    CheckSize = 17
    CheckOffColor = $00434039
  end
end
