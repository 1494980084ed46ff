object Root: TFuzzWidget
  Count = 5
  Enabled = False
  Caption = 'root'#13#10'second line'
  object W1: TFuzzWidget
    Caption = 
      'a long caption that goes on and on over more than sixty-four ' +
      'bytes, so it is split'
  end
  object Localizer: TLumaroPrintSys3
    Connected = True
    BtnOK = 'Jawohl'
  end
  object TComponent
    Tag = -9223372036854775808
  end
end
