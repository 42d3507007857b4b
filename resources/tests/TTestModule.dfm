object TestModule: TTestModule
  Tag = 7
  object WheelMenu: TPopupMenu
    AutoHotkeys = maManual
    AutoLineReduction = maManual
    OnPopup = WidgetChange
    object ResetItem: TMenuItem
      Caption = '&Reset'
      OnClick = ItemClick
    end
    object Line1: TMenuItem
      Caption = '-'
    end
    object ModeItem: TMenuItem
      Caption = 'Mode'
      object SlowItem: TMenuItem
        Caption = 'Slow'
        GroupIndex = 1
        RadioItem = True
        OnClick = ItemClick
      end
      object FastItem: TMenuItem
        Caption = 'Fast'
        Checked = True
        GroupIndex = 1
        RadioItem = True
        ShortCut = 16454
        OnClick = ItemClick
      end
    end
  end
  object Knob: TTestWidget
    Count = -12
    Ratio = 0.25
    Active = False
    Mode = mdFast
    Options = [opReverse, opMute]
    Title = 'It''s '#8364' '#$F0A0 +
      ' on'
    Color = $FF4D483F
    Buddy = Slider
    Menu = WheelMenu
    Font.Height = -11
    Font.Name = 'OpenSans-CondLight'
    Items = <
      item
        Width = 10
        Caption = 'first'
      end
      item
      end>
    Lines.Strings = (
      'one'
      'two')
    DIB = {
      000102FF}
    OnChange = WidgetChange
  end
  object Slider: TTestWidget
    Color = clRed
    Buddy = TestModule
  end
end
