/*
 * Builds the export, import and pretranslate subcommands of a CLI11 app and pairs each with the
 * action that runs it. Each builder allocates an options struct, binds the command's options to
 * its fields and returns an action that shares the struct. No translation file is read at this
 * stage: parsing fills the fields, and the action, which has to run after that, copies them into
 * an Args struct, sets its optional members and calls Export, Import or Pretranslate. What that
 * call returns is the action's result.
 */
#include "Ps3ExchangeCommands.h"

#include "Ps3Errors.h"
#include "Ps3Exchange.h"

#include <map>
#include <memory>
#include <string>

namespace Ps3exchange {

using Ps3cli::Given;

namespace {

// -o/--output, --force, --format and --codepage (`codePageOption`) of a command that writes an export.
CLI::Option* AddExportOutput(CLI::App& command, std::string& output, bool& force, TFormat& format,
                             std::string& codePage, CLI::Option*& codePageOption, const std::string& texts,
                             const std::string& named) {
  static const std::map<std::string, TFormat> formats{{"po", TFormat::Po}, {"xliff", TFormat::Xliff}};
  // CLI11 keeps references to output, force and format and writes to them when it parses, so they
  // have to outlive this call; both callers pass fields of their shared options struct.
  CLI::Option* out =
      command.add_option("-o,--output", output, "Write to OUT (replaced atomically) instead of standard output")
          ->type_name("OUT");
  command.add_flag("--force", force, "Replace OUT when it exists");
  // The transformer swaps the word for its enumerator's number before CLI11 converts it, ignoring
  // case: XLIFF becomes 1, which is TFormat::Xliff. Without the option the field keeps its
  // default, Po.
  command.add_option("--format", format, "po (default) or xliff (XLIFF 1.2)")
      ->transform(CLI::CheckedTransformer(formats, CLI::ignore_case))
      ->type_name("FORMAT");
  codePageOption = Ps3cli::AddCodePage(command, codePage, texts, named);
  // One option is returned and the other handed back by reference, because the actions pass both
  // on, to Given and CodePageFor, along with the values.
  return out;
}

}  // namespace

Ps3cli::TCommand ExportCommand(CLI::App& app) {
  struct TOptions {
    TExportArgs Args;
    // Plain strings for CLI11 to fill; the action turns them into the optional members of Args.
    std::string Output, Language, Merge;
  };
  // Parsing happens after this function has returned, so the bound fields live on the heap. The
  // copy of the pointer in the returned action keeps them alive, so the TCommand must be kept
  // until parsing is done.
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("export", "Write a translation file's texts as PO (or XLIFF 1.2) for translators' tools");
  // Not marked required, since --template runs without it.
  CLI::Option* file = cmd->add_option("FILE", o->Args.Input, "The translation file")->type_name("");
  CLI::Option* pot = cmd->add_flag("--template", o->Args.Template,
                                   "Write a template (POT) instead: every entry untranslated, no FILE read");
  // CLI11 applies an exclusion in both directions, so FILE together with --template is a parse
  // error in either order. Giving neither passes the parser and is caught by the action.
  pot->excludes(file);
  // AddExportOutput sets this pointer through its reference parameter, so that call has to come
  // before the action captures the pointer by value; otherwise the action would hold null.
  CLI::Option* codePage = nullptr;
  CLI::Option* output = AddExportOutput(*cmd, o->Output, o->Args.Force, o->Args.Format, o->Args.CodePage, codePage,
                                        "FILE's texts", "FILE");
  CLI::Option* language =
      cmd->add_option("--language", o->Language, "The language (default: OLD's, else FILE's name)")->type_name("LANG");
  CLI::Option* merge =
      cmd->add_option("--merge", o->Merge,
                      "Keep the translations, comments and states of OLD, an earlier PO or XLIFF file, by key")
          ->type_name("OLD");
  pot->excludes(merge);
  cmd->footer(
      "Each entry: msgctxt the INI key, msgid the library's English text, msgstr FILE's text, both in UTF-8; the\n"
      "area and property as comment; object-pascal-format where the English has placeholders. A text FILE lacks,\n"
      "holds empty or holds as the library's own is untranslated: msgstr \"\" (XLIFF: no <target>).\n"
      "With --merge, OLD's translations, states, comments, notes and header fields are kept by key; an entry whose\n"
      "English changed since OLD becomes fuzzy with the old English (#| msgid), OLD's keys the catalogue no longer\n"
      "holds become obsolete (#~), and PO-Revision-Date stays when no entry changed. OUT may be OLD itself: this\n"
      "updates it without --force.\n"
      "Exit status: 0 written; 1 a byte FILE's code page does not define, a NUL byte, or FILE has no section of\n"
      "texts (nothing written); 2 a file cannot be read, OUT exists (without --force), a code page that is no\n"
      "translation file's (UTF-16, //TRANSLIT, ...) or wrong arguments.");
  return {cmd, [o, output, language, merge, file, codePage] {
            if (!o->Args.Template && !file->count())
              throw Ps3errors::EToolError("export: FILE or --template is required", Ps3errors::ExitUsage);
            TExportArgs args = o->Args;
            args.Output = Given(output, o->Output);
            args.Language = Given(language, o->Language);
            args.Merge = Given(merge, o->Merge);
            // A template has no FILE to go by, so an empty path is passed.
            args.CodePage = Ps3cli::CodePageFor(codePage, o->Args.CodePage, o->Args.Template ? "" : o->Args.Input);
            return Export(args);
          }};
}

Ps3cli::TCommand ImportCommand(CLI::App& app) {
  struct TOptions {
    TImportArgs Args;
    // CodePage is a separate string here because TImportArgs holds it as an optional without a
    // default, where the other commands start from windows-1252.
    std::string Output, CodePage;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import", "Write a PO or XLIFF file's translations into a translation file as the component saves it");
  cmd->add_option("FILE", o->Args.Input, "The PO or XLIFF file")->required()->type_name("");
  // Declared here and not through AddExportOutput, because import has neither --force nor
  // --format: the input's format is told by its content.
  CLI::Option* output = cmd->add_option("-o,--output", o->Output,
                                        "Write into OUT.ini, keeping its other lines: an existing file is updated in "
                                        "place without --force (replaced atomically); default: a new file to standard "
                                        "output")
                            ->type_name("OUT.ini");
  CLI::Option* codePage =
      cmd->add_option(
             "--codepage", o->CodePage,
             "The code page to write (iconv name; default: the file's X-Lumaro-Codepage, else the code page of the "
             "language OUT.ini is named for (ja.ini: CP932), else windows-1252)")
          ->type_name("CP");
  cmd->add_flag("--use-fuzzy", o->Args.UseFuzzy, "Import fuzzy entries too");
  cmd->footer(
      "Texts are written in catalogue order, quoted where a plain line cannot hold them, with CR LF line ends.\n"
      "Untranslated entries leave an existing OUT.ini's value alone and give a new file the library's text;\n"
      "fuzzy ones (PO #, fuzzy; XLIFF approved=\"no\" or a state needs-*) are left out, unless --use-fuzzy; so\n"
      "is a text whose placeholders differ from the library's. Unknown keys, duplicates, placeholder and\n"
      "accelerator differences are reported as check reports them, and so are plural entries and keys of another\n"
      "section. A text the code page cannot hold, or an existing OUT.ini in another code page, stops the import,\n"
      "and nothing is written.\n"
      "Exit status: 0 imported; 1 imported with problems reported, or refused (nothing written); 2 FILE cannot\n"
      "be read (or is no PO or XLIFF file) or wrong arguments.");
  return {cmd, [o, output, codePage] {
            TImportArgs args = o->Args;
            args.Output = Given(output, o->Output);
            // CodePageFor is not used here, as the choice can depend on a header field inside
            // FILE, which has not been read yet; Import makes it.
            args.CodePage = Given(codePage, o->CodePage);
            return Import(args);
          }};
}

Ps3cli::TCommand PretranslateCommand(CLI::App& app) {
  struct TOptions {
    TPretranslateArgs Args;
    std::string Output, Language;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "pretranslate", "Export TARGET.ini with the texts it lacks taken from a related language, marked fuzzy");
  cmd->add_option("--from", o->Args.From, "The related language's translation file")
      ->required()
      ->type_name("OTHER.ini");
  cmd->add_option("TARGET", o->Args.Target, "The translation file to fill (it need not exist)")
      ->required()
      ->type_name("");
  CLI::Option* codePage = nullptr;
  CLI::Option* output = AddExportOutput(*cmd, o->Output, o->Args.Force, o->Args.Format, o->Args.CodePage, codePage,
                                        "both files' texts", "TARGET");
  CLI::Option* language =
      cmd->add_option("--language", o->Language, "The language (default: TARGET's name)")->type_name("LANG");
  cmd->footer(
      "Only the keys TARGET lacks (or holds empty) are filled; each is listed and marked fuzzy, and an existing\n"
      "translation is never replaced. Import the reviewed file with lumaro-ps3 import.\n"
      "Exit status: 0 written; 1 a byte the code page does not define; 2 a file cannot be read, OUT exists\n"
      "(without --force) or wrong arguments.");
  return {cmd, [o, output, language, codePage] {
            TPretranslateArgs args = o->Args;
            // One code page serves both files, and TARGET's path, not that of OTHER.ini, is passed
            // along for choosing it.
            args.CodePage = Ps3cli::CodePageFor(codePage, o->Args.CodePage, o->Args.Target);
            args.Output = Given(output, o->Output);
            args.Language = Given(language, o->Language);
            return Pretranslate(args);
          }};
}

}  // namespace Ps3exchange
