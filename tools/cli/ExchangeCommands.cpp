/*
 * Carries texts between translation files and the PO and XLIFF formats of translators' tools.
 * Export and Pretranslate turn INI bytes into a TExchangeFile with ExportFile, adjust it and
 * serialise it with WriteExchange. Import goes the other way, from ReadExchange through
 * ImportEntries into an INI document held in memory. In each, the inputs are read and the output
 * is checked first and WriteOutput is called once, after the whole result exists, so an earlier
 * exception leaves the output as it was. The command functions only register options and pass the
 * parsed values on.
 */
#include "ExchangeCommands.h"

#include "Output.h"

#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Exchange.h"
#include "engine/support/Errors.h"
#include "engine/support/Input.h"

#include "IniFiles.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "SysUtils.h"

#include <iostream>
#include <memory>
#include <string>

namespace Commands {

using Cli::Given;
using Cli::Messages;
using Engine::Check::TFinding;
using Engine::Errors::EToolError;
using Engine::Errors::ExitClean;
using Engine::Errors::ExitProblems;
using Engine::Errors::Quoted;
using Engine::Exchange::ExportFile;
using Engine::Exchange::ImportEntries;
using Engine::Exchange::KeepHeader;
using Engine::Exchange::ReadExchange;
using Engine::Exchange::TEntry;
using Engine::Exchange::TExchangeFile;
using Engine::Exchange::TImportResult;
using Engine::Exchange::TUntranslated;
using Engine::Exchange::WriteExchange;

namespace {

// The options of TExchangeOutput (-o/--output OUT, --force, --format, --codepage, --language),
// as export and pretranslate share them, and their values once the arguments are parsed.
struct TExchangeOutputOptions {
  // The parser fills Force, Format and CodePage in here directly. Output and Language are optional
  // in TExchangeOutput, so they are parsed into the plain strings below and moved over by For.
  TExchangeOutput Values;
  std::string Output, Language;
  // Set by Add and used by For to tell an option that was given from one left out, so Add must run
  // first. The parser also refers to the members of this object, which must therefore stay at its
  // address after Add.
  CLI::Option *OutputOption = nullptr, *CodePageOption = nullptr, *LanguageOption = nullptr;

  // `named`: the file whose name gives the default code page; `language`: the default language.
  void Add(CLI::App& command, const std::string& named, const std::string& language) {
    OutputOption = Cli::AddOutput(command, Output, Values.Force, "OUT");
    Cli::AddFormat(command, Values.Format);
    CodePageOption = Cli::AddCodePage(command, Values.CodePage, named);
    LanguageOption = Cli::AddLanguage(command, Language, language);
  }

  // The values, the code page by default that of `path`'s language.
  TExchangeOutput For(const std::string& path) const {
    // A copy, so the parsed values stay as they are and only the result carries the defaults
    // worked out for `path`.
    TExchangeOutput out = Values;
    out.Output = Given(OutputOption, Output);
    out.CodePage = Cli::CodePageFor(CodePageOption, Values.CodePage, path);
    out.Language = Given(LanguageOption, Language);
    return out;
  }
};

}  // namespace

// Takes up to two inputs: the translation file, which a template goes without, and with Merge an
// earlier exchange file whose work is kept. Without either, the entries come from the catalogue
// alone.
int Export(const TExportArgs& args) {
  const Engine::CodePage::TCodePage cp(args.Out.CodePage);
  std::optional<Engine::Input::TInput> ini;
  if (!args.Template) ini = Engine::Input::ReadInput(args.Input);
  std::optional<Engine::Input::TInput> old;
  // Merging into the file it writes: locked from the read to the write, as update is.
  const auto lock = args.Merge && args.Out.Output ? Engine::Input::LockForReplacing(*args.Out.Output) : std::nullopt;
  if (args.Merge) old = Engine::Input::ReadInput(*args.Merge);
  const Engine::Input::TInput* inputs[] = {ini ? &*ini : nullptr};
  // OLD is passed apart from the inputs because OUT may be OLD itself, which is then updated
  // without --force; the translation file is an input and gets no such exception.
  Cli::CheckOutput(args.Out.Output, inputs, args.Out.Force, "", "", old ? &*old : nullptr);
  std::optional<TExchangeFile> previous;
  if (old) previous = ReadExchange(old->Bytes, *args.Merge);
  TExchangeFile out = ExportFile(args.Input, ini ? std::string_view(ini->Bytes) : std::string_view(), cp,
                                 previous ? &*previous : nullptr, !args.Template);
  if (ini) Cli::WarnEightBit(args.Input, ini->Bytes, cp);
  // The first source that applies wins: --language, then a language OLD names, then none for a
  // template, else the one FILE's name gives. If OLD says de_AT and FILE is named for de, the
  // result stays de_AT.
  out.Language = args.Out.Language                         ? *args.Out.Language
                 : previous && !previous->Language.empty() ? previous->Language
                 : args.Template                           ? std::string()
                                                           : Engine::CodePage::LanguageOf(args.Input);
  // Needs the finished entries, since OLD's revision date is kept only when none of them changed.
  if (previous) KeepHeader(out, *previous);
  Cli::WriteOutput(args.Out.Output,
                   WriteExchange(out, args.Out.Format, args.Template ? std::string("template") : args.Input));
  return ExitClean;
}

Cli::TCommand ExportCommand(CLI::App& app) {
  struct TOptions {
    TExportArgs Args;
    TExchangeOutputOptions Out;
    std::string Merge;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("export", "Write a translation file's texts as PO (or XLIFF 1.2) for translators' tools");
  CLI::Option* file = Cli::AddInput(*cmd, o->Args.Input, "The translation file", "FILE", true);
  CLI::Option* pot = cmd->add_flag("--template", o->Args.Template,
                                   "Write a template (POT) instead: every entry untranslated, no FILE read");
  pot->excludes(file);
  o->Out.Add(*cmd, "FILE", "OLD's, else FILE's name");
  CLI::Option* merge =
      cmd->add_option("--merge", o->Merge,
                      "Keep the translations, comments and states of OLD, an earlier PO or XLIFF file, by key")
          ->type_name("OLD");
  // A template leaves every entry untranslated, so there would be no place for OLD's translations.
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
  return {cmd, [o, merge, file] {
            // The parser cannot simply require FILE, because --template goes without it. The
            // excludes call above rules out both together, and this test rules out neither.
            if (!o->Args.Template && !file->count())
              throw Engine::Errors::EToolError("export: FILE or --template is required", Engine::Errors::ExitUsage);
            TExportArgs args = o->Args;
            args.Merge = Given(merge, o->Merge);
            // A template has no FILE, so For gets an empty path and no file name takes part in
            // choosing the code page.
            args.Out = o->Out.For(o->Args.Template ? "" : o->Args.Input);
            return Export(args);
          }};
}

// Checks the file to be updated, applies the entries to a document in memory and writes that once.
// Problems found in single entries do not stop the write: they are reported and the status is
// ExitProblems although the output has been written. Only an exception means that nothing was
// imported.
int Import(const TImportArgs& given) {
  // "-o -" is standard output, as no -o is.
  TImportArgs args = given;
  // From here on a set Output means a real file, which the locking, the reading and the messages
  // below rely on.
  if (args.Output && Engine::Input::IsStandardStream(*args.Output)) args.Output.reset();
  const Engine::Input::TInput input = Engine::Input::ReadInput(args.Input);
  // The file updated is read once, here: what is checked is what the translations go into. A
  // device or FIFO there is refused before a byte of it is read.
  std::optional<Engine::Input::TInput> existing;
  // Held until the function returns, so that another run taking the same lock cannot change the
  // file between the read and the write.
  const auto lock = args.Output ? Engine::Input::LockForReplacing(*args.Output) : std::nullopt;
  if (args.Output) {
    // A file that does not exist leaves `existing` empty, and the import then creates it like a
    // new file on standard output.
    existing = Engine::Input::ReadInputIfPresent(*args.Output, Engine::Input::TInputUse::Replace);
    const Engine::Input::TInput* inputs[] = {&input};
    // Force is false, yet an existing OUT.ini is accepted because it is passed as the file being
    // updated. The exchange file is listed as an input, so it cannot be the output.
    Cli::CheckOutput(args.Output, inputs, false, "", "", existing ? &*existing : nullptr);
    // Writing into a file the component cannot read would leave its texts unread all the same.
    const std::string why = existing ? Engine::Readable::UnreadableEncoding(existing->Bytes) : std::string();
    if (!why.empty()) throw EToolError("cannot import into " + Quoted(*args.Output) + ": " + why, ExitProblems);
  }
  const TExchangeFile in = ReadExchange(input.Bytes, args.Input);
  // The order is --codepage, then the code page the exchange file names, then the one for the
  // language in the output's name. An exchange file that names windows-1250 is thus imported in
  // it, whatever OUT.ini is called.
  const std::string codePage = args.CodePage ? *args.CodePage
                               : !in.CodePage.empty()
                                   ? in.CodePage
                                   : Engine::CodePage::AnsiCodePageOf(args.Output ? *args.Output : std::string());
  if (existing) {
    // One file, one code page: texts written in another than the file's own would turn it into two.
    const Engine::CodePage::TCodePage cp(codePage);
    // The full check runs, but only the two kinds that show a different encoding count below.
    // Missing keys or placeholder differences in the old file are no reason to refuse an import
    // that may well mend them.
    const Engine::Check::TCheckReport report =
        Engine::Check::CheckTranslation(*args.Output, existing->Bytes, cp, Engine::Readable::DefaultTexts());
    for (const TFinding& f : report.Findings)
      if (f.Kind == "utf8" || f.Kind == "undefined-byte")
        throw EToolError("cannot import into " + Quoted(*args.Output) + ": line " + std::to_string(f.Line) +
                             ": the file is not in " + Sysutils::UpperCase(codePage) + ", the code page " +
                             (args.CodePage          ? std::string("given")
                              : !in.CodePage.empty() ? Quoted(args.Input) + " names"
                                                     : "of the language " + Quoted(*args.Output) + " is named for") +
                             " (give the file's own with --codepage, or convert one of the two first); nothing "
                             "written",
                         ExitProblems);
    const std::string fileLanguage = Engine::CodePage::LanguageOf(*args.Output);
    // Cuts a tag down to its lower-case language: pt_BR and pt-PT both give pt and sr@latin gives
    // sr, so regional variants raise no warning. A tag without a separator is kept whole, as
    // find_first_of then returns npos.
    auto primary = [](const std::string& tag) { return Sysutils::LowerCase(tag.substr(0, tag.find_first_of("_-@."))); };
    // An empty language on either side means there is nothing to compare. A mismatch only warns,
    // since the file name may be the part that is wrong.
    if (!in.Language.empty() && !fileLanguage.empty() && primary(in.Language) != primary(fileLanguage)) {
      Cli::Warn(args.Input + " is for language " + in.Language + ", but " + *args.Output + " is named for " +
                fileLanguage);
    }
  }
  Inifiles::TMemIniFile document{System::AnsiString()};
  if (existing) {
    Classes::TStringList lines;
    lines.SetText(existing->Bytes);
    // Filled from the bytes read and checked above, not by opening the file again, so what was
    // checked is what gets updated and its other lines are kept.
    document.SetStrings(lines);
  }
  // A new file has to be complete, so untranslated entries get the library's text there. In an
  // existing file the same entry must not overwrite a value somebody has already put in.
  const TUntranslated untranslated = existing ? TUntranslated::LeaveAlone : TUntranslated::LibraryText;
  const TImportResult result = ImportEntries(in, args.Input, codePage, args.UseFuzzy, document, untranslated);
  // The stream depends on where the output goes, so that the report does not end up among the INI
  // lines on standard output.
  std::ostream& messages = Messages(args.Output);
  for (const TFinding& f : result.Findings) messages << Engine::Check::FormatFinding(args.Input, f);
  Classes::TStringList lines;
  document.GetStrings(lines);
  Cli::WriteOutput(args.Output, lines.Text().str());
  // Printed after WriteOutput has returned, so the summary never claims an import whose write
  // failed.
  messages << (args.Output ? *args.Output : std::string("standard output")) << ": " << result.Written
           << (result.Written == 1 ? " text" : " texts") << " imported in " << Sysutils::UpperCase(codePage);
  // The untranslated count means opposite things in the two cases: entries written with the
  // library's text in a new file, entries skipped in an existing one.
  if (untranslated == TUntranslated::LibraryText)
    messages << "; " << result.Untranslated << " untranslated written as the library's text; left out " << result.Fuzzy
             << " fuzzy";
  else
    messages << "; left out " << result.Untranslated << " untranslated and " << result.Fuzzy << " fuzzy";
  messages << (result.Findings.empty() ? std::string() : "; " + std::to_string(result.Findings.size()) + " problems")
           << '\n';
  return result.Findings.empty() ? ExitClean : ExitProblems;
}

Cli::TCommand ImportCommand(CLI::App& app) {
  struct TOptions {
    TImportArgs Args;
    std::string Output, CodePage;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "import", "Write a PO or XLIFF file's translations into a translation file as the component saves it");
  Cli::AddInput(*cmd, o->Args.Input, "The PO or XLIFF file");
  CLI::Option* output = Cli::AddUpdatedOutput(
      *cmd, o->Output, "OUT.ini",
      "Write into OUT.ini instead of a new file on standard output, keeping its other lines; an existing "
      "OUT.ini is updated in place without --force");
  // No default is filled in at this point: Import needs to see that the option was left out to
  // fall back on the exchange file's own code page.
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "OUT.ini", "the file's X-Lumaro-Codepage");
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
            args.CodePage = Given(codePage, o->CodePage);
            return Import(args);
          }};
}

// Exports both files and copies a text from the related language wherever the target has none. The
// result is an exchange file for review; neither translation file is changed.
int Pretranslate(const TPretranslateArgs& args) {
  // One code page decodes both files. By default it comes from TARGET's name, so a related file
  // stored in another one needs converting first.
  const Engine::CodePage::TCodePage cp(args.Out.CodePage);
  const Engine::Input::TInput fromInput = Engine::Input::ReadInput(args.From);
  // A target that does not exist is accepted and treated as empty, so each text the related file
  // has is then filled in.
  const std::optional<Engine::Input::TInput> targetContent = Engine::Input::ReadInputIfPresent(args.Target);
  const Engine::Input::TInput* inputs[] = {&fromInput, targetContent ? &*targetContent : nullptr};
  Cli::CheckOutput(args.Out.Output, inputs, args.Out.Force, "");
  const TExchangeFile from = ExportFile(args.From, fromInput.Bytes, cp, nullptr, true);
  // The last argument is true only for a target with content; a missing or empty one is exported
  // as Export does a template, from no text at all.
  TExchangeFile out = ExportFile(args.Target, targetContent ? targetContent->Bytes : std::string(), cp, nullptr,
                                 targetContent && !targetContent->Bytes.empty());
  out.Language = args.Out.Language ? *args.Out.Language : Engine::CodePage::LanguageOf(args.Target);
  std::vector<std::string> filled;
  // Entries are paired by position, not by key. This relies on ExportFile listing the same
  // catalogue entries in the same order for both files when it merges no earlier file.
  for (std::size_t i = 0; i < out.Entries.size() && i < from.Entries.size(); ++i) {
    TEntry& e = out.Entries[i];
    // An existing translation is never replaced, and an entry empty in both files stays
    // untranslated. Only an empty target with a filled counterpart goes on.
    if (!e.Target.empty() || from.Entries[i].Target.empty()) continue;
    e.Target = from.Entries[i].Target;
    // Import leaves fuzzy entries out unless told otherwise, so a borrowed text does not reach a
    // translation file before somebody has approved it.
    e.Fuzzy = true;
    e.Comments = "Pre-translated from " + args.From + ": review it.";
    // Appended, because Note may already hold text from the export. The hint tells the reviewer
    // that the related file offered no real translation here.
    if (e.Target == e.Source) e.Note += "\nThe translation is the library's own text.";
    filled.push_back(e.Key);
  }
  Cli::WriteOutput(args.Out.Output, WriteExchange(out, args.Out.Format, args.Target));
  std::ostream& messages = Messages(args.Out.Output);
  // Each filled key is listed only once the output is written, under the target's name, so the
  // reviewer knows which entries to look at.
  for (const std::string& key : filled) messages << args.Target << ": " << key << ": pre-translated, to review\n";
  messages << args.Target << ": " << filled.size() << (filled.size() == 1 ? " text" : " texts")
           << " pre-translated from " << args.From << " and marked fuzzy for review; no existing translation changed\n";
  return ExitClean;
}

Cli::TCommand PretranslateCommand(CLI::App& app) {
  struct TOptions {
    TPretranslateArgs Args;
    TExchangeOutputOptions Out;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "pretranslate", "Export TARGET.ini with the texts it lacks taken from a related language, marked fuzzy");
  cmd->add_option("--from", o->Args.From, "The related language's translation file")
      ->required()
      ->type_name("OTHER.ini");
  Cli::AddInput(*cmd, o->Args.Target, "The translation file to fill (it need not exist)", "TARGET");
  o->Out.Add(*cmd, "TARGET", "TARGET's name");
  cmd->footer(
      "Only the keys TARGET lacks (or holds empty) are filled; each is listed and marked fuzzy, and an existing\n"
      "translation is never replaced. Import the reviewed file with lumaro-ps3 import.\n"
      "Exit status: 0 written; 1 a byte the code page does not define; 2 a file cannot be read, OUT exists\n"
      "(without --force) or wrong arguments.");
  return {cmd, [o] {
            TPretranslateArgs args = o->Args;
            // TARGET's name, not OTHER.ini's, decides the default code page, because the result is
            // meant for TARGET.
            args.Out = o->Out.For(o->Args.Target);
            return Pretranslate(args);
          }};
}

}  // namespace Commands
