// The command-line form of export, import and pretranslate (see Ps3Exchange.h): the command
// table's entries for them.
#pragma once

#include "Ps3Cli.h"

namespace Ps3exchange {

Ps3cli::TCommand ExportCommand(CLI::App& app);
Ps3cli::TCommand ImportCommand(CLI::App& app);
Ps3cli::TCommand PretranslateCommand(CLI::App& app);

}  // namespace Ps3exchange
