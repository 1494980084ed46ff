// The command loop of lumaro-ide. A session owns the IDE's palette, designer (one form) and the
// packages it installed; it reads one command per line and writes results as lines.
#pragma once

#include <iosfwd>
#include <string>

namespace Lumaroide {

struct TSessionOptions {
  int Generation = 11;       // 7 or 11: selects the packages the host provides
  bool Interactive = false;  // prompts; otherwise each command is shown with its results
  // Reads the process's terminal through the line editor (history, Tab completion) instead of
  // the stream given to RunSession; for an interactive session on a terminal.
  bool LineEditing = false;
  std::string HostCodePage = "windows-1252";
  std::string TerminalCharset = "UTF-8";
};

// Runs commands from `in` until "quit" or the end of input; file dialogs read their answers from
// `in` as well, and a line that is no answer to a dialog's question is read as the next command.
// Texts are shown in, and typed in, TerminalCharset and kept in HostCodePage. A failing command
// writes one line "lumaro-ide: ..." to `err` and the session goes on. Forms must be started by the
// caller. Returns 0 when every command succeeded, 1 when one failed, 2 (after the line on `err`)
// when the session cannot start (a code page iconv does not know).
int RunSession(std::istream& in, std::ostream& out, std::ostream& err, const TSessionOptions& options);

}  // namespace Lumaroide
