object Panel1: TStreamPanel
  Tag = 3
  Caption = 'Abbre'#228'chen ''quoted'''
  Enabled = False
  Checked = True
  Count = -12
  Title = 
    'first part of a long string that goes on and on'#13#10'second part, wh' +
    'ich ends here'
  Columns = 0
  object Widget1: TStreamWidget
    Caption = ''
    Checked = False
  end
  object Widget2: TStreamWidget
    Caption = ''
    Checked = False
    Count = 7
    object Inner: TStreamWidget
      Caption = #0'tab'#9'here'
      Checked = False
    end
  end
end
