object MainForm: TComponent
  object Localizer: TLumaroPrintSys3
    NoSuchText = 'x'
  end
end
