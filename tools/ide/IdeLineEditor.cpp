#include "IdeLineEditor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <editline/readline.h>

namespace Lumaroide {

namespace {

// libedit calls plain functions; they reach the editor through this.
TLineEditor::TCompleter* Completer = nullptr;
std::vector<std::string> Matches;

char* NextMatch(const char*, int state) {
  if (state < 0 || static_cast<std::size_t>(state) >= Matches.size()) return nullptr;
  // The library frees each match it receives, so it gets a malloc'ed copy.
  return strdup(Matches[static_cast<std::size_t>(state)].c_str());
}

char** Complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // no file names in place of the session's words
  Matches.clear();
  if (!Completer || start < 0) return nullptr;
  // The completer receives the line up to the word being completed, and that word separately.
  const std::string before(rl_line_buffer, static_cast<std::size_t>(start));
  Matches = (*Completer)(before, text);
  return Matches.empty() ? nullptr : rl_completion_matches(text, NextMatch);
}

// A Ctrl-D typed while the terminal is still in line mode (the host runs the line before, or
// libedit has shown the prompt but not yet switched the terminal) reaches the editor as a NUL
// once it switches. libedit binds NUL as it binds the terminal's special characters that its raw
// mode turns off (their value is NUL here): as "insert the next key as it is", so the next Ctrl-D
// would go into the line as text and never end the session. Before each line NUL gets its emacs
// meaning back, set the mark, which changes nothing a person sees.
int BindNulBeforeEachLine() {
  rl_parse_and_bind("bind ^@ em-set-mark");
  return 0;
}

}  // namespace

TLineEditor::TLineEditor(TCompleter completer) : FCompleter(std::move(completer)) {
  rl_readline_name = "lumaro-ide";
  Completer = &FCompleter;
  rl_attempted_completion_function = Complete;
  rl_completion_append_character = ' ';
  rl_pre_input_hook = BindNulBeforeEachLine;
  using_history();
}

TLineEditor::~TLineEditor() {
  rl_attempted_completion_function = nullptr;
  rl_pre_input_hook = nullptr;
  Completer = nullptr;
  clear_history();
}

bool TLineEditor::ReadLine(const std::string& prompt, std::string& line) {
  // Pushes out buffered output so that it appears before the prompt.
  std::fflush(stdout);
  const std::unique_ptr<char, decltype(&std::free)> read(readline(prompt.c_str()), &std::free);
  // A null result means end of input; line is then left unchanged.
  if (!read) return false;
  line = read.get();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
  return true;
}

}  // namespace Lumaroide
