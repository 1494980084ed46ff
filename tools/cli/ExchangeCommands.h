// export, import and pretranslate: the command table's entries for them, and the commands, which
// return their exit status and let EToolError through for main to print.
#pragma once

#include "Options.h"

#include "engine/exchange/Exchange.h"

#include <optional>
#include <string>

namespace Commands {

using Engine::Exchange::TFormat;

// Where export and pretranslate write, and how.
struct TExchangeOutput {
  std::optional<std::string> Output;  // none or "-": standard output
  bool Force = false;
  TFormat Format = TFormat::Po;
  std::string CodePage = "windows-1252";  // of the translation files read
  std::optional<std::string> Language;    // default: see each command
};

// Export: Language defaults to the earlier file's, else the INI file's name.
struct TExportArgs {
  std::string Input;                 // the INI file
  bool Template = false;             // no INI file: every entry untranslated (a POT file)
  std::optional<std::string> Merge;  // an earlier PO or XLIFF file
  TExchangeOutput Out;
};
int Export(const TExportArgs& args);

// Import: an existing Output is read once and updated in place (no --force needed; never the
// Input itself); it must be in the code page written (else EToolError exit 1, nothing written), and
// a Language other than its name's is warned about. Untranslated entries leave an existing file's
// values alone and give a new file the library's texts.
struct TImportArgs {
  std::string Input;                  // the PO or XLIFF file
  std::optional<std::string> Output;  // the INI file to write or update; none or "-": standard output
  std::optional<std::string>
      CodePage;  // default: the file's X-Lumaro-Codepage, else Engine::CodePage::AnsiCodePageOf(Output)
  bool UseFuzzy = false;
};
int Import(const TImportArgs& args);

// Pretranslate: Language defaults to Target's name.
struct TPretranslateArgs {
  std::string From;    // the related language's INI file
  std::string Target;  // the INI file to fill; it need not exist
  TExchangeOutput Out;
};
int Pretranslate(const TPretranslateArgs& args);

Cli::TCommand ExportCommand(CLI::App& app);
Cli::TCommand ImportCommand(CLI::App& app);
Cli::TCommand PretranslateCommand(CLI::App& app);

}  // namespace Commands
