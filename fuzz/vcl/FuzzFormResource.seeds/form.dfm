object Form1: TForm
  Left = 10
  Top = 20
  BorderStyle = bsNone
  Caption = 'Seed'#13#10'form'
  ClientHeight = 120
  ClientWidth = 200
  Color = $006E685D
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = [fsBold]
  PopupMenu = Menu
  PixelsPerInch = 96
  object Menu: TPopupMenu
    AutoHotkeys = maManual
    object Reset: TMenuItem
      Caption = '&Reset'
      ShortCut = 16466
    end
    object Sub: TMenuItem
      Caption = 'Sub'
      object Leaf: TMenuItem
        Caption = 'Leaf'
        RadioItem = True
        Checked = True
      end
    end
  end
  object Panel: TCustomControl
    Left = 4
    Top = 4
    Width = 100
    Height = 50
    Anchors = [akLeft, akTop, akRight]
    TabOrder = 0
    object Mark: TGraphicControl
      Left = 2
      Top = 3
      Width = 10
      Height = 10
      Cursor = crHandPoint
      Hint = 'Short|Long'
      Touch.InteractiveGestures = [igZoom, igRotate]
      Touch.ParentTabletOptions = False
      Touch.TabletOptions = [toPressAndHold]
    end
  end
end
