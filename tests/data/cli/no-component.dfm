object MainForm: TComponent
  object Other: TComponent
    Tag = 1
  end
end
