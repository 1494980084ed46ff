// The command-line form of export, import and pretranslate (see Ps3Exchange.h).
#pragma once

#include "Ps3Exchange.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace Ps3exchange {

class TExchangeCommands {
 public:
  // Adds the three commands, their options and help to `app`, which must outlive this object.
  explicit TExchangeCommands(CLI::App& app);
  TExchangeCommands(const TExchangeCommands&) = delete;
  TExchangeCommands& operator=(const TExchangeCommands&) = delete;

  // After parsing: the exit status of the one of them that was chosen, or nothing.
  std::optional<int> Run() const;

 private:
  // -o/--output, --force, --format and --codepage of a command that writes an export.
  CLI::Option* AddExportOutput(CLI::App& command, bool& force, TFormat& format, std::string& codePage,
                               const std::string& codePageHelp);

  TExportArgs FExport;
  TImportArgs FImport;
  TPretranslateArgs FPretranslate;
  std::string FOutput, FLanguage, FMerge, FCodePage;
  CLI::App* FExportCommand = nullptr;
  CLI::App* FImportCommand = nullptr;
  CLI::App* FPretranslateCommand = nullptr;
  CLI::Option* FOutputOption[3] = {};
  CLI::Option* FLanguageOption[2] = {};
  CLI::Option* FMergeOption = nullptr;
  CLI::Option* FCodePageOption = nullptr;
};

}  // namespace Ps3exchange
