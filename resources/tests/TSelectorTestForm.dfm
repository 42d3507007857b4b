object SelectorTestForm: TSelectorTestForm
  Left = 0
  Top = 0
  Caption = 'Selectors'
  Font.Height = -11
  Font.Name = 'Tahoma'
  BorderStyle = bsNone
  ClientHeight = 100
  ClientWidth = 140
  PixelsPerInch = 96
  object Panel: TQuickCustomControl
    Left = 0
    Top = 0
    Width = 140
    Height = 100
    TabOrder = 0
    QuickFont.Name = 'arial'
    QuickFont.Height = 20
    QuickFont.Aspect = 1
    object Shape: TPaintBoxSelector
      Left = 8
      Top = 8
      Width = 120
      Height = 60
      Hint = '|^b^aOsc 1 shape'
      Transparent = True
      Value = 9
      Max = 10
      DefaultValue = 2
      HighVisibility = HV_Always
      Hints.Strings = (
        'Sine'
        'Triangle')
      Options = [seCanSlide, seNoAutoMax, seAnimate, seEndless, seAltOrder]
      NumCols = 4
      NumRows = 2
      OnChange = ShapeChange
      OnPaintCell = ShapePaintCell
    end
    object Plain: TPaintBoxSelector
      Left = 8
      Top = 72
      Width = 40
      Height = 20
      Value = 3
      NumCols = 2
      NumRows = 2
    end
  end
end
