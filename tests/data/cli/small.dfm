object MainForm: TComponent
  Tag = 7
  object Localizer: TLumaroPrintSys3
    Connected = False
    BtnOK = 'OK'
    BtnClose = 'Schlie'#223'en'
    OutsideMarginsMessage = 
      'Ein Rand liegt au'#223'erhalb der Seite.'#13#10 +
      'Fortfahren?'
    PrintDialogCaption = 'Drucken'
  end
end
