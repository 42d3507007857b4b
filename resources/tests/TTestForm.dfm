object TestForm: TTestForm
  Left = 100
  Top = 50
  Caption = 'Test form'
  Color = $006E685D
  Font.Height = -11
  Font.Name = 'Tahoma'
  BorderStyle = bsNone
  ClientHeight = 200
  ClientWidth = 300
  KeyPreview = True
  PixelsPerInch = 96
  OnKeyDown = FormKeyDown
  OnCreate = FormCreate
  object KnobMenu: TPopupMenu
    AutoHotkeys = maManual
    OnPopup = KnobMenuPopup
    object ResetItem: TMenuItem
      Caption = '&Reset'
      OnClick = ResetClick
    end
    object MoreItem: TMenuItem
      Caption = 'More'
      object DeepItem: TMenuItem
        Caption = 'Deep'
        Checked = True
      end
    end
  end
  object Panel: TTestPanel
    Left = 10
    Top = 10
    Width = 200
    Height = 120
    Color = clBlue
    ParentColor = False
    TabOrder = 0
    OnMouseDown = PanelMouseDown
    object Knob: TTestGraphic
      Left = 20
      Top = 30
      Width = 40
      Height = 40
      Color = clRed
      Hint = '|^b^aKnob'
      ParentColor = False
      PopupMenu = KnobMenu
      OnClick = KnobClick
      OnMouseDown = PanelMouseDown
    end
    object Label: TTestGraphic
      Left = 70
      Top = 30
      Width = 50
      Height = 20
      Color = clLime
      Enabled = False
      Hint = 'Label hint'
      ParentColor = False
    end
  end
  object Button: TTestPanel
    Left = 220
    Top = 10
    Width = 60
    Height = 30
    Anchors = [akTop, akRight]
    Color = clYellow
    ParentColor = False
    TabOrder = 1
    TabStop = True
    OnClick = KnobClick
  end
end
