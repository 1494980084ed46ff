/*
 * Registers the edit command with the argument parser; the work starts only when the returned
 * callback passes the parsed values to RunEdit, which each of the two programs defines in its own
 * way.
 */
#include "EditCommand.h"

#include <memory>
#include <string>

namespace Commands {

Cli::TCommand EditCommand(CLI::App& app) {
  struct TOptions {
    std::string File, CodePage;
    bool Open = false;
  };
  // Held by shared_ptr because the parser fills these fields, and the callback reads them, after
  // this function has returned.
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("edit", "Edit FILE in the preview page: a local web server on 127.0.0.1, until Ctrl+C");
  Cli::AddInput(*cmd, o->File, "The translation file to edit (a regular file; it is saved in place)");
  cmd->add_flag("--open", o->Open, "Open the address in the default browser (xdg-open)");
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "FILE");
  cmd->footer(
      "Prints one line with the address to open; it holds a secret token, and the server answers only to it,\n"
      "only on the loopback addresses, and only to requests from its own page. Click a text to edit it;\n"
      "Alt+Down/Alt+Up next/previous text, Alt+U next untranslated, Alt+P next with a problem, Ctrl+S saves.\n"
      "Exit status: 0 stopped by Ctrl+C; 1 FILE refused (the component would not read it) or no port to listen on;\n"
      "2 FILE cannot be read or is no regular file, or wrong arguments.");
  // The code page is worked out inside the callback because its default depends on o->File, which
  // is empty until the arguments are parsed.
  return {cmd, [o, codePage] { return RunEdit(o->File, Cli::CodePageFor(codePage, o->CodePage, o->File), o->Open); }};
}

}  // namespace Commands
