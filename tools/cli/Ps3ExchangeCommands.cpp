#include "Ps3ExchangeCommands.h"

#include <map>

namespace Ps3exchange {

namespace {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

CLI::Option* TExchangeCommands::AddExportOutput(CLI::App& command, bool& force, TFormat& format, std::string& codePage,
                                                const std::string& codePageHelp) {
  static const std::map<std::string, TFormat> formats{{"po", TFormat::Po}, {"xliff", TFormat::Xliff}};
  CLI::Option* out =
      command.add_option("-o,--output", FOutput, "Write to OUT (replaced atomically) instead of standard output")
          ->type_name("OUT");
  command.add_flag("--force", force, "Replace OUT when it exists");
  command.add_option("--format", format, "po (default) or xliff (XLIFF 1.2)")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->type_name("FORMAT");
  command.add_option("--codepage", codePage, codePageHelp)->capture_default_str()->type_name("CP");
  return out;
}

TExchangeCommands::TExchangeCommands(CLI::App& app) {
  FExportCommand =
      app.add_subcommand("export", "Write a translation file's texts as PO (or XLIFF 1.2) for translators' tools");
  FExportCommand->add_option("FILE", FExport.Input, "The translation file")->required()->type_name("");
  FOutputOption[0] = AddExportOutput(*FExportCommand, FExport.Force, FExport.Format, FExport.CodePage,
                                     "The code page of FILE's texts (iconv name)");
  FLanguageOption[0] =
      FExportCommand->add_option("--language", FLanguage, "The language (default: OLD's, else FILE's name)")
          ->type_name("LANG");
  FMergeOption =
      FExportCommand
          ->add_option("--merge", FMerge,
                       "Keep the translations, comments and states of OLD, an earlier PO or XLIFF file, by key")
          ->type_name("OLD");
  FExportCommand->footer(
      "Each entry: msgctxt the INI key, msgid the library's English text, msgstr FILE's text (empty: untranslated),\n"
      "both in UTF-8; the area and property as comment; object-pascal-format where the English has placeholders.\n"
      "With --merge, an entry whose English changed since OLD becomes fuzzy with the old English (#| msgid), and\n"
      "OLD's keys the catalogue no longer holds become obsolete (#~); OUT may be OLD itself.\n"
      "Exit status: 0 written; 1 a byte FILE's code page does not define, or FILE has no section of texts (nothing\n"
      "written); 2 a file cannot be read, OUT exists (without --force) or wrong arguments.");

  FImportCommand = app.add_subcommand(
      "import", "Write a PO or XLIFF file's translations into a translation file as the component saves it");
  FImportCommand->add_option("FILE", FImport.Input, "The PO or XLIFF file")->required()->type_name("");
  FOutputOption[1] = FImportCommand
                         ->add_option("-o,--output", FOutput,
                                      "Write into OUT.ini, keeping its other lines (replaced atomically); default: a "
                                      "new file to standard output")
                         ->type_name("OUT.ini");
  FCodePageOption =
      FImportCommand
          ->add_option("--codepage", FCodePage,
                       "The code page to write (default: the file's X-Lumaro-Codepage, else windows-1252)")
          ->type_name("CP");
  FImportCommand->add_flag("--use-fuzzy", FImport.UseFuzzy, "Import fuzzy entries too");
  FImportCommand->footer(
      "Texts are written in catalogue order, quoted where a plain line cannot hold them, with CR LF line ends.\n"
      "Untranslated and fuzzy entries are left out (never written empty); so is a text whose placeholders differ\n"
      "from the library's. Unknown keys, duplicates, placeholder and accelerator differences are reported as\n"
      "check reports them. A text the code page cannot hold stops the import, and nothing is written.\n"
      "Exit status: 0 imported; 1 imported with problems reported, or refused (nothing written); 2 FILE cannot\n"
      "be read (or is no PO or XLIFF file) or wrong arguments.");

  FPretranslateCommand = app.add_subcommand(
      "pretranslate", "Export TARGET.ini with the texts it lacks taken from a related language, marked fuzzy");
  FPretranslateCommand->add_option("--from", FPretranslate.From, "The related language's translation file")
      ->required()
      ->type_name("OTHER.ini");
  FPretranslateCommand->add_option("TARGET", FPretranslate.Target, "The translation file to fill (it need not exist)")
      ->required()
      ->type_name("");
  FOutputOption[2] = AddExportOutput(*FPretranslateCommand, FPretranslate.Force, FPretranslate.Format,
                                     FPretranslate.CodePage, "The code page of both files' texts (iconv name)");
  FLanguageOption[1] =
      FPretranslateCommand->add_option("--language", FLanguage, "The language (default: TARGET's name)")
          ->type_name("LANG");
  FPretranslateCommand->footer(
      "Only the keys TARGET lacks (or holds empty) are filled; each is listed and marked fuzzy, and an existing\n"
      "translation is never replaced. Import the reviewed file with lumaro-ps3 import.\n"
      "Exit status: 0 written; 1 a byte the code page does not define; 2 a file cannot be read, OUT exists\n"
      "(without --force) or wrong arguments.");
}

std::optional<int> TExchangeCommands::Run() const {
  if (*FExportCommand) {
    TExportArgs args = FExport;
    args.Output = Given(FOutputOption[0], FOutput);
    args.Language = Given(FLanguageOption[0], FLanguage);
    args.Merge = Given(FMergeOption, FMerge);
    return Export(args);
  }
  if (*FImportCommand) {
    TImportArgs args = FImport;
    args.Output = Given(FOutputOption[1], FOutput);
    args.CodePage = Given(FCodePageOption, FCodePage);
    return Import(args);
  }
  if (*FPretranslateCommand) {
    TPretranslateArgs args = FPretranslate;
    args.Output = Given(FOutputOption[2], FOutput);
    args.Language = Given(FLanguageOption[1], FLanguage);
    return Pretranslate(args);
  }
  return std::nullopt;
}

}  // namespace Ps3exchange
