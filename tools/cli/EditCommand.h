// `lumaro-ps3 edit FILE`: the command table's entry, and the command. lumaro-ps3 itself does not
// link the HTTP server, which only this command needs (and whose libraries would slow every other
// command's start): its RunEdit starts lumaro-ps3-edit, installed beside it, with the same
// arguments; lumaro-ps3-edit's RunEdit serves in process.
#pragma once

#include "Options.h"

#include <string>

namespace Commands {

// Serves `path`, read in `codePage`, until SIGINT or SIGTERM; `open` starts xdg-open with the
// address. EToolError (exit 1) when the server cannot be started.
int RunEdit(const std::string& path, const std::string& codePage, bool open);

Cli::TCommand EditCommand(CLI::App& app);

}  // namespace Commands
