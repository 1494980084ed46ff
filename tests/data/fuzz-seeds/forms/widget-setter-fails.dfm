object Root: TFuzzWidget
  object W1: TFuzzWidget
    Count = 13
  end
end
