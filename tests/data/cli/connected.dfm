object TLumaroPrintSys3
  Connected = True
  ZoomDlgCaption = 'Zoom'
  BtnHelp = '&Hilfe'
end
