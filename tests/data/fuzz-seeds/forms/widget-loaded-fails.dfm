object Root: TFuzzWidget
  object W2: TFuzzWidget
    Count = -1
  end
end
