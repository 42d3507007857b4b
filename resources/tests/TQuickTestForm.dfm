object QuickTestForm: TQuickTestForm
  Left = 0
  Top = 0
  Caption = 'Toolkit form'
  Font.Height = -11
  Font.Name = 'Tahoma'
  BorderStyle = bsNone
  ClientHeight = 80
  ClientWidth = 120
  PixelsPerInch = 96
  object Panel: TTestQuickPanel
    Left = 8
    Top = 8
    Width = 60
    Height = 40
    TabOrder = 0
    NoScroll = True
    NoFlicker = True
    QuickFont.Name = 'arial'
    QuickFont.Height = 13
    QuickFont.Aspect = 1
    object Knob: TTestQuickBox
      Left = 4
      Top = 4
      Width = 20
      Height = 20
      Transparent = True
      PreciseHitTest = True
      HotMargins = True
      OnMouseEnter = KnobEnter
    end
    object Tab: TTestQuickBox
      Left = 30
      Top = 4
      Width = 20
      Height = 20
      Font.Height = -11
      Font.Name = 'Tahoma'
      ParentFont = False
      Solid = False
      QuickFont.Name = 'arial'
      QuickFont.Height = 20
      QuickFont.Aspect = 1
      QuickFont.Color = clWindowText
    end
  end
end
