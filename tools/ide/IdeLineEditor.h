// Line editing on a terminal for lumaro-ide, through libedit: the keys people expect (arrows,
// Home/End, Ctrl-R), a history of the session's lines, and Tab completion of the word before the
// cursor from what the session offers.
#pragma once

#include "Dialogs.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Lumaroide {

class TLineEditor : public Dialogs::TLineSource {
 public:
  // The words that may complete `word`, the last word of `before` (the line up to the cursor).
  using TCompleter = std::function<std::vector<std::string>(std::string_view before, std::string_view word)>;

  // Edits lines of the process's standard input and output, which must be a terminal. One editor
  // at a time: libedit keeps its state in the process.
  explicit TLineEditor(TCompleter completer);
  ~TLineEditor() override;
  TLineEditor(const TLineEditor&) = delete;
  TLineEditor& operator=(const TLineEditor&) = delete;

  // A line that is not empty goes into the history.
  bool ReadLine(const std::string& prompt, std::string& line) override;

 private:
  TCompleter FCompleter;
};

}  // namespace Lumaroide
