object Fuzz: TForm
  object Shape: TPaintBoxSelector
    Left = 8
    Top = 8
    Width = 120
    Height = 60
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
  end
end
