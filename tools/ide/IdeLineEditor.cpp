#include "IdeLineEditor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>

#include <unistd.h>

#include <editline/readline.h>

namespace Lumaroide {

namespace {

// libedit calls plain functions; they reach the editor through this.
TLineEditor::TCompleter* Completer = nullptr;
std::vector<std::string> Matches;

char* NextMatch(const char*, int state) {
  if (state < 0 || static_cast<std::size_t>(state) >= Matches.size()) return nullptr;
  return strdup(Matches[static_cast<std::size_t>(state)].c_str());
}

char** Complete(const char* text, int start, int) {
  rl_attempted_completion_over = 1;  // no file names in place of the session's words
  Matches.clear();
  if (!Completer || start < 0) return nullptr;
  const std::string before(rl_line_buffer, static_cast<std::size_t>(start));
  Matches = (*Completer)(before, text);
  return Matches.empty() ? nullptr : rl_completion_matches(text, NextMatch);
}

// The next key, a character of the locale's encoding, as libedit's own reader decodes it (an
// invalid byte is dropped), except NUL. A terminal turns a Ctrl-D typed while it is still in line
// mode (the host runs the line before, or libedit has shown the prompt but not yet switched the
// terminal) into a NUL once the editor switches it. libedit takes a NUL as the start of a key
// sequence and inserts the next key as text, so the next Ctrl-D would never end the session. A
// NUL has no meaning in a command line: it is dropped, and a Ctrl-D pressed again is a Ctrl-D.
int ReadKey(FILE* stream) {
  constexpr std::size_t invalid = static_cast<std::size_t>(-1), incomplete = static_cast<std::size_t>(-2);
  std::mbstate_t state{};
  bool pending = false;  // bytes of a character read, more to come
  for (;;) {
    char byte = 0;
    const ssize_t n = read(fileno(stream), &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return EOF;
    wchar_t key = 0;
    std::size_t used = std::mbrtowc(&key, &byte, 1, &state);
    if (used == invalid && pending) {  // the byte that broke a character may start the next
      state = {};
      used = std::mbrtowc(&key, &byte, 1, &state);
    }
    pending = used == incomplete;
    if (used == invalid) state = {};
    if (used == invalid || pending || key == L'\0') continue;
    return static_cast<int>(key);
  }
}

}  // namespace

TLineEditor::TLineEditor(TCompleter completer) : FCompleter(std::move(completer)) {
  rl_readline_name = "lumaro-ide";
  Completer = &FCompleter;
  rl_attempted_completion_function = Complete;
  rl_completion_append_character = ' ';
  rl_getc_function = ReadKey;
  using_history();
}

TLineEditor::~TLineEditor() {
  rl_attempted_completion_function = nullptr;
  Completer = nullptr;
  clear_history();
}

bool TLineEditor::ReadLine(const std::string& prompt, std::string& line) {
  std::fflush(stdout);
  const std::unique_ptr<char, decltype(&std::free)> read(readline(prompt.c_str()), &std::free);
  if (!read) return false;
  line = read.get();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
  return true;
}

}  // namespace Lumaroide
