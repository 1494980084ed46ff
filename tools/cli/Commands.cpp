/*
 * Registers the tool's subcommands with CLI11 and carries them out. A registering function
 * declares options and returns the subcommand with a closure; after parsing, the closure hands the
 * option values to a working function, which returns the exit status or throws EToolError with
 * one. Commands that read a file take all its bytes into a TInput, and those that write settle
 * output checks and refusals before WriteOutput, so a refused run leaves the target as it was.
 * Texts stay in the bytes of the file's code page inside the component and become UTF-8 only for
 * display. Connecting a component changes texts shared by the whole process, which fixes the order
 * of steps in Apply.
 */
#include "Commands.h"

#include "Dxpsdialogs.h"
#include "Dxpsres.h"
#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Output.h"
#include "Streaming.h"
#include "StringList.h"
#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/codepage/CodePage.h"
#include "engine/preview/Areas.h"
#include "engine/preview/Fit.h"
#include "engine/preview/Preview.h"
#include "engine/support/Errors.h"
#include "engine/support/Input.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

namespace Commands {

using Cli::Given;
using Engine::Errors::EToolError;
using Engine::Errors::ExitClean;
using Engine::Errors::ExitProblems;
using Engine::Errors::ExitUsage;
using Engine::Errors::Quoted;
using Engine::Errors::Shown;
using Engine::Input::TInput;
using Engine::Input::TInputUse;
using Engine::Preview::PreviewPageOf;
using Engine::Readable::DefaultTexts;
using Engine::Readable::TextsRead;
using Engine::Readable::UnreadableEncoding;
using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;
using Lumaroprintsys3::TLumaroPrintSys3;
using System::AnsiString;

namespace {

// The null argument means no owner, so the unique_ptr alone frees the component.
std::unique_ptr<TLumaroPrintSys3> NewComponent() { return std::make_unique<TLumaroPrintSys3>(nullptr); }

// Compares each text with the default at the same catalogue position. Positions count from 1 and
// the vector from 0: the entry at position 1 is held against defaults[0]. The vector must
// therefore hold a text for every entry, in catalogue order.
std::size_t DifferingTexts(const TLumaroPrintSys3& component, const std::vector<AnsiString>& defaults) {
  std::size_t n = 0;
  for (const TCatalogueEntry& e : CatalogueEntries())
    n += component.*e.Text == defaults[static_cast<std::size_t>(e.Position - 1)] ? 0u : 1u;
  return n;
}

// A translation file the component will read: else EToolError (exit 1) naming the file. Warns, as
// check reports it, when the texts look like UTF-8 or a double-byte code page read in an 8-bit one,
// which the dialogs would show garbled.
void RequireReadableTranslation(const TInput& in, const Engine::CodePage::TCodePage& cp, std::string_view verb,
                                bool needsTexts) {
  // The encoding is tested first and its reason wins, as a count of keys means little in a file
  // that cannot be read. Only Apply passes needsTexts; Update and FormFromIni go on when no
  // catalogue key is found, since the component's defaults then stand in for the missing texts.
  std::string why = UnreadableEncoding(in.Bytes);
  if (why.empty() && needsTexts && TextsRead(in.Bytes) == 0)
    why = std::string("the component would read none of its texts (no catalogue key in section [") +
          Lumaroprintsys3::IniSection + "])";
  if (!why.empty()) throw EToolError("cannot " + std::string(verb) + " " + Quoted(in.Path) + ": " + why, ExitProblems);
  Cli::WarnEightBit(in.Path, in.Bytes, cp);
}

// A text for display: UTF-8, quoted and escaped as messages quote names.
std::string ShowValue(const Engine::CodePage::TCodePage& cp, std::string_view bytes) {
  return Quoted(cp.ToUtf8(bytes));
}

// The initial values describe offset 0. LineStart is kept so that KeyAt can cut out the line
// without searching backwards for its start.
struct TPosition {
  std::size_t Line = 1;
  std::size_t Column = 1;
  std::size_t LineStart = 0;  // byte offset in the UTF-8 text
};

// Line and column (in characters) of byte `offset` of the UTF-8 `text`.
TPosition PositionIn(std::string_view text, std::size_t offset) {
  TPosition p;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++p.Line;
      p.Column = 1;
      p.LineStart = i + 1;
    } else if (c != '\r' && !Engine::CodePage::IsUtf8Continuation(c)) {
      // Only the first byte of a UTF-8 sequence moves the column. After a two-byte letter at the
      // start of a line the column is 2, not 3.
      ++p.Column;
    }
  }
  return p;
}

// ", key K" when the line holding `p` in the UTF-8 `text` is a key line whose key ends before it.
std::string KeyAt(std::string_view text, const TPosition& p, std::size_t offset) {
  std::size_t end = p.LineStart;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  // The line goes through the INI reader, so what counts as a key is decided in one place. The
  // argument is a view into `text`, and the pointer arithmetic below relies on the returned Name
  // pointing into that same buffer; a copy of the line here would break it.
  const std::vector<Inifiles::TIniLine> line = Inifiles::ReadIniLines(text.substr(p.LineStart, end - p.LineStart));
  if (line.empty() || line.front().Kind != Inifiles::TIniLineKind::Key) return {};
  const std::size_t keyEnd =
      static_cast<std::size_t>(line.front().Name.data() - text.data()) + line.front().Name.size();
  // In "[S]\nab=x" the line starts at 4 and the key ends at 6. Offset 7 lies in the value and
  // gives ", key ab"; offset 5 lies inside the key, which is then not quoted, because it holds the
  // very character being reported.
  if (keyEnd > offset) return ", in a key";
  return ", key " + std::string(line.front().Name);
}

// Walks the tree depth first, a component before those it owns, with the root itself included. The
// class test comes before the cast and lets descendants through. The pointers collected are
// borrowed and last only as long as the root.
void CollectComponents(Classes::TComponent& c, std::vector<TLumaroPrintSys3*>& found) {
  if (c.ClassType().InheritsFrom(TLumaroPrintSys3::StaticClass())) found.push_back(static_cast<TLumaroPrintSys3*>(&c));
  for (int i = 0; i < c.ComponentCount(); ++i) CollectComponents(*c.Components(i), found);
}

}  // namespace

// The call has to be qualified, as a bare ReadInput would find this function itself. Only the
// bytes are passed on, moved out of the temporary TInput.
std::string ReadInput(const std::string& path) { return std::move(Engine::Input::ReadInput(path).Bytes); }

int Template(const std::optional<std::string>& outPath, bool force) {
  const AnsiString text = NewComponent()->SaveToString();
  // The empty list says that there is no input file to consider. The check comes before the write,
  // so an existing file is refused untouched unless `force` is set.
  Cli::CheckOutput(outPath, {}, force, "template", "lumaro-ps3 update adds missing keys to it; ");
  Cli::WriteOutput(outPath, text.str());
  return ExitClean;
}

Cli::TCommand TemplateCommand(CLI::App& app) {
  struct TOptions {
    std::string Out;
    bool Force = false;
  };
  // CLI11 keeps references to these fields and fills them while parsing, long after this function
  // has returned. The closure shares ownership, which keeps the struct alive until the command has
  // run; a local struct would leave the references dangling. The other commands do the same.
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand("template", "Write a complete translation file with the texts of a new component");
  CLI::Option* out = Cli::AddOutput(*cmd, o->Out, o->Force, "FILE");
  cmd->footer("Exit status: 0 written; 2 FILE exists (without --force) or wrong arguments; 1 FILE cannot be written.");
  // Given is called inside the closure because the option has no value yet at the time of
  // registration.
  return {cmd, [o, out] { return Template(Given(out, o->Out), o->Force); }};
}

int Check(const std::string& path, bool json, bool quiet, const std::string& codePage, bool fit) {
  const Engine::CodePage::TCodePage cp(codePage);
  const TInput in = Engine::Input::ReadInput(path);
  const std::vector<AnsiString> defaults = DefaultTexts();
  Engine::Check::TCheckReport report = Engine::Check::CheckTranslation(path, in.Bytes, cp, defaults);
  if (fit) {
    const std::vector<Engine::Check::TFinding> wide = Engine::Fit::TooWide(in.Bytes, cp);
    report.Findings.insert(report.Findings.end(), wide.begin(), wide.end());
    std::stable_sort(
        report.Findings.begin(), report.Findings.end(),
        [](const Engine::Check::TFinding& a, const Engine::Check::TFinding& b) { return a.Line < b.Line; });
  }
  // `json` takes precedence over `quiet`; on the command line the two exclude each other.
  Cli::WriteOutput(std::nullopt, json ? Engine::Check::FormatJson(report) : Engine::Check::FormatText(report, quiet));
  // Findings alone decide the status, including those added by `fit`. Missing or untranslated keys
  // that appear only in the statistics do not make it fail.
  return report.Findings.empty() ? ExitClean : ExitProblems;
}

Cli::TCommand CheckCommand(CLI::App& app) {
  struct TOptions {
    std::string File, CodePage;
    bool Json = false, Quiet = false, Fit = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "check", "Read FILE as the component reads it: statistics per catalogue area, then every problem with its line");
  Cli::AddInput(*cmd, o->File, "The translation file");
  CLI::Option* json =
      cmd->add_flag("--json", o->Json, "Print the findings as JSON, with the keys missing, left equal and empty");
  cmd->add_flag("-q,--quiet", o->Quiet, "Print only the problems, one a line")->excludes(json);
  cmd->add_flag("--fit", o->Fit, "Also report translations estimated too wide for their controls");
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "FILE");
  cmd->footer(
      "Findings name line and key: unknown keys (with the nearest catalogue key), keys differing only in letter\n"
      "case, duplicates, empty texts, accelerator marks '&' and Format placeholders (%s, %d, %0:s, ...) differing\n"
      "from the default, white space at the ends, a literal \\n or \\r in an unquoted text, a double quote never\n"
      "closed, lines that mean nothing, byte-order marks, UTF-16, UTF-8 in an 8-bit file, bytes the code page\n"
      "does not define, a missing section or catalogue keys in another section, and two controls of one window\n"
      "sharing an accelerator letter (a clash the library's own texts have already is not counted). An empty\n"
      "text is not counted"
      " as translated: the dialogs would show it blank.\n"
      "Exit status: 0 no problems; 1 problems found; 2 the file cannot be read or wrong arguments.");
  return {cmd, [o, codePage] {
            return Check(o->File, o->Json, o->Quiet, Cli::CodePageFor(codePage, o->CodePage, o->File), o->Fit);
          }};
}

int Update(const std::string& path, const std::optional<std::string>& outPath, bool dryRun, bool force,
           const std::string& codePage) {
  const Engine::CodePage::TCodePage cp(codePage);
  const bool elsewhere = outPath.has_value();
  const bool toStandardOutput = elsewhere && Engine::Input::IsStandardStream(*outPath);
  // Only an update in place takes the lock. It comes before the read and is held until the
  // function returns, so that reading, merging and writing form one step towards another run that
  // takes the same lock. Moving it below the read would let that run's changes be overwritten.
  const auto lock = elsewhere || dryRun ? std::nullopt : Engine::Input::LockForReplacing(path);
  const TInput in = Engine::Input::ReadInput(path, elsewhere || dryRun ? TInputUse::Read : TInputUse::Replace);
  // A dry run writes nothing, so an existing OUT is no reason to refuse it.
  if (!dryRun) {
    const TInput* inputs[] = {&in};
    Cli::CheckOutput(outPath, inputs, force, "the updated file");
  }
  RequireReadableTranslation(in, cp, "update", false);

  // The component's own load and save, over the bytes read: every text it reads, then every text
  // written into the same document, all other lines kept.
  const auto component = NewComponent();
  // Keys the file lacks leave the component's own texts in place, and the loop further down writes
  // these out as the added ones.
  component->LoadFromString(in.Bytes);
  Inifiles::TMemIniFile document("");
  {
    Classes::TStringList lines;
    lines.SetText(in.Bytes);
    document.SetStrings(lines);
  }
  // Counted from the bytes read, because after the loop every key is present. With 1096 texts in
  // the catalogue and 1090 read, 6 are missing, and the summary says "6 missing keys added, 1090
  // kept".
  const std::size_t missing = Lumaroprintsys3::CatalogueSize - TextsRead(in.Bytes);
  for (const TCatalogueEntry& e : CatalogueEntries())
    document.WriteString(Lumaroprintsys3::IniSection, e.IniKey, (component.get()->*e.Text).str());
  Classes::TStringList updated;
  document.GetStrings(updated);

  const std::string target = elsewhere ? *outPath : path;
  const std::string bytes = updated.Text().str();
  // The same bytes back into the same file: writing them would only cost a new inode, a new
  // mtime and a split hard link.
  const bool unchanged = !elsewhere && bytes == in.Bytes;
  // `unchanged` can be true only for an update in place. A named OUT is written even when the
  // bytes equal the input, since the caller expects the file to be there.
  if (!dryRun && !unchanged) Cli::WriteOutput(elsewhere ? outPath : std::optional<std::string>(path), bytes);
  // With the file on standard output, the summary goes to standard error.
  std::ostream& report = toStandardOutput && !dryRun ? std::cerr : std::cout;
  // Empties the buffer of cout first, so that a summary on standard error does not overtake output
  // still waiting there.
  std::cout.flush();
  // When the result goes to standard output, the target names only the stream, so the summary
  // names the input instead.
  report << Shown(toStandardOutput ? path : target) << ": ";
  // The first message needs an update in place that produced the same bytes. A file that has every
  // key but was written differently, or was written to OUT, gets the second one.
  if (missing == 0 && unchanged && !dryRun)
    report << "complete, nothing changed\n";
  else if (missing == 0)
    report << "complete, no key " << (dryRun ? "to add" : "added") << '\n';
  else
    report << missing << (missing == 1 ? " missing key" : " missing keys")
           << (dryRun ? " would be added, " : " added, ") << Lumaroprintsys3::CatalogueSize - missing << " kept"
           << (dryRun ? " (nothing written)" : "") << '\n';
  return ExitClean;
}

Cli::TCommand UpdateCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Out, CodePage;
    bool DryRun = false, Force = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "update", "Add every missing key with the text a new component holds, keeping all else the file holds");
  Cli::AddInput(*cmd, o->File, "The translation file; - reads standard input (then -o is needed)");
  CLI::Option* out = Cli::AddOutput(*cmd, o->Out, o->Force, "OUT", "Write the updated file to OUT, leaving FILE");
  cmd->add_flag("-n,--dry-run", o->DryRun, "Only say how many keys would be added; write nothing");
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "FILE");
  cmd->footer(
      "Without -o, FILE itself is replaced atomically (a regular file only).\n"
      "Exit status: 0 updated; 1 refused (a UTF-16 file or one with a byte-order mark: convert it first) or\n"
      "the file cannot be written; 2 FILE cannot be read, OUT exists (without --force) or wrong arguments.");
  return {cmd, [o, out, codePage] {
            return Update(o->File, Given(out, o->Out), o->DryRun, o->Force,
                          Cli::CodePageFor(codePage, o->CodePage, o->File));
          }};
}

// Chooses the windows, renders them, loads and connects the translation, and renders them again.
// `dialog` goes before `area`, and `area` before `all`; with none of them three common windows are
// shown. The command line lets through one of them at most, so this order matters only to other
// callers.
int Apply(const std::string& path, const Dxpsdialogs::TDialogView* dialog, const std::string& codePage,
          const std::optional<std::string>& area, bool all) {
  std::vector<const Dxpsdialogs::TDialogView*> views;
  if (dialog) {
    views.push_back(dialog);
  } else if (area) {
    views = Engine::Areas::WindowsOfArea(Engine::Areas::FindArea(*area));
  } else if (all) {
    // The loop variable has to be a reference: the pointers kept in `views` must point to the
    // library's own table and not to a copy that ends with each pass.
    for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) views.push_back(&v);
  } else {
    for (const char* name : {"print", "pagesetup", "zoom"}) views.push_back(Dxpsdialogs::FindDialog(name));
  }
  const Engine::CodePage::TCodePage cp(codePage);
  const TInput in = Engine::Input::ReadInput(path);
  RequireReadableTranslation(in, cp, "apply", true);

  const Dxpsdialogs::TColumnsOf columns(cp);
  std::vector<AnsiString> before;
  // All windows are rendered before Connect, not one by one in the output loop. Render gets no
  // component and shows the texts the library holds at that moment, so once Connect has replaced
  // them the earlier state can no longer be drawn.
  for (const Dxpsdialogs::TDialogView* v : views) before.push_back(v->Render(columns));
  const auto component = NewComponent();
  component->LoadFromString(in.Bytes);
  // Loading fills only the component; this call hands its texts to the library, and the second
  // rendering depends on it.
  component->Connect();
  const std::vector<AnsiString> defaults = DefaultTexts();
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i) std::cout << '\n';
    std::cout << "The " << views[i]->Name << " " << Dxpsdialogs::KindName(views[i]->Kind)
              << " as the library shows it:\n"
              << cp.ToUtf8(before[i]);
    std::cout << "After applying " << Shown(path) << ":\n" << cp.ToUtf8(views[i]->Render(columns));
  }
  std::cout << Shown(path) << ": " << DifferingTexts(*component, defaults) << " of " << Lumaroprintsys3::CatalogueSize
            << " texts differ from the library's own\n";
  return ExitClean;
}

Cli::TCommand ApplyCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Area, CodePage;
    // Stays null unless --dialog is given, which Apply takes as no choice of a single window.
    const Dxpsdialogs::TDialogView* Dialog = nullptr;
    bool All = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "apply", "Load FILE into a component, connect it, and show the library's dialogs before and after");
  Cli::AddInput(*cmd, o->File, "The translation file; - reads standard input");
  std::vector<std::pair<std::string, const Dxpsdialogs::TDialogView*>> dialogs;
  for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) dialogs.emplace_back(v.Name, &v);
  CLI::Option* dialog = Cli::AddChoice(*cmd, "--dialog", o->Dialog, std::move(dialogs),
                                       "Show only this window (print, pagesetup, zoom, menu, ...)")
                            ->type_name("NAME");
  CLI::Option* area =
      cmd->add_option("--area", o->Area, "Show the windows with the texts of this catalogue area (number or heading)")
          ->type_name("NAME");
  CLI::Option* all = cmd->add_flag("--all", o->All, "Show every window of the library");
  // With the next line this covers all three pairs. CLI11 applies an exclusion in both directions,
  // so each pair is stated once.
  dialog->excludes(area)->excludes(all);
  area->excludes(all);
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "FILE");
  cmd->footer(
      "Exit status: 0 shown; 1 refused (the component would read nothing of FILE); 2 FILE cannot be read,\n"
      "an unknown dialog or wrong arguments.");
  return {cmd, [o, area, codePage] {
            return Apply(o->File, o->Dialog, Cli::CodePageFor(codePage, o->CodePage, o->File), Given(area, o->Area),
                         o->All);
          }};
}

int Preview(const std::string& path, const std::optional<std::string>& outPath, bool force,
            const std::string& codePage) {
  const Engine::CodePage::TCodePage cp(codePage);
  const TInput in = Engine::Input::ReadInput(path);
  const TInput* inputs[] = {&in};
  // The input is passed along with the output path, and the check runs before the page is built,
  // so a refused PAGE costs no rendering.
  Cli::CheckOutput(outPath, inputs, force, "page");
  const std::string& content = in.Bytes;
  // Does not go through RequireReadableTranslation: this function itself refuses only an encoding
  // that cannot be read, and sets no least number of texts.
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot preview " + Quoted(path) + ": " + why, ExitProblems);
  // Filled in by PreviewPageOf while it builds the page; the summary at the end takes its numbers
  // from here.
  Engine::Check::TCheckReport report;
  const std::string page = PreviewPageOf(path, content, cp, DefaultTexts(), report);
  Cli::WriteOutput(outPath, page);
  // With the page on standard output a summary line would become part of the page, so none is
  // printed.
  if (!outPath || Engine::Input::IsStandardStream(*outPath)) return ExitClean;
  std::cout << Shown(*outPath) << ": " << report.Total.Translated << " translated, " << report.Total.Equal
            << " left equal, " << report.Total.Missing << " missing, " << report.Findings.size() << " problems\n";
  // Problems in the translation do not change the status here, unlike in Check: the page was
  // written, and it is the page that shows them.
  return ExitClean;
}

Cli::TCommand PreviewCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Output, CodePage;
    bool Force = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preview", "Write one self-contained web page showing every text of FILE in the library's windows");
  Cli::AddInput(*cmd, o->File, "The translation file; - reads standard input");
  CLI::Option* out = Cli::AddOutput(*cmd, o->Output, o->Force, "PAGE");
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "FILE");
  cmd->footer(
      "The page needs no network and no other file. Opened in a browser, it measures with its font which texts\n"
      "are wider than their controls, and counts them; #filter=untranslated, #filter=problems and\n"
      "#filter=overflow after its address show only those texts.\n"
      "Exit status: 0 written; 1 refused (the component would read nothing of FILE) or PAGE cannot be written;\n"
      "2 FILE cannot be read, PAGE exists (without --force) or wrong arguments.");
  return {cmd, [o, out, codePage] {
            return Preview(o->File, Given(out, o->Output), o->Force, Cli::CodePageFor(codePage, o->CodePage, o->File));
          }};
}

int Convert(const std::string& from, const std::string& to, const std::string& inPath,
            const std::optional<std::string>& outPath, bool force) {
  // The conversion goes through UTF-8 in two steps, so that lines, columns and keys can be worked
  // out in one encoding whatever the two code pages are. Both names are dealt with before the
  // input is read.
  Engine::CodePage::TConverter decode(from, "UTF-8");
  Engine::CodePage::TConverter encode("UTF-8", to);
  Engine::CodePage::RequireFileCodePage(from, true);
  Engine::CodePage::RequireFileCodePage(to);
  const TInput in = Engine::Input::ReadInput(inPath);
  const TInput* inputs[] = {&in};
  Cli::CheckOutput(outPath, inputs, force, "the converted file");
  const std::string& input = in.Bytes;
  const std::string failed = "cannot convert " + Quoted(inPath) + " from " + Shown(from) + " to " + Shown(to) + ": ";

  std::string text;
  const Engine::CodePage::TConverter::TResult decoded = decode.Run(input, text);
  // A byte-order mark is skipped in both outcomes: through the view `shown` when decoding failed,
  // and by the erase further down when it went well. Left in, it would count as a character and
  // move the columns of the first line by one.
  const std::size_t bom = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!decoded.Ok) {
    const std::string_view shown = std::string_view(text).substr(bom);
    const TPosition p = PositionIn(shown, shown.size());
    // A sequence cut short by the end of the file has no single wrong byte to show, so it gets its
    // own wording. Otherwise FailOffset indexes the raw input and not the decoded text.
    throw EToolError(
        failed + "line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
            KeyAt(shown, p, shown.size()) +
            (decoded.Incomplete
                 ? ": the file ends inside a character of " + Shown(from)
                 : ": byte " + Engine::Errors::ByteText(static_cast<unsigned char>(input[decoded.FailOffset])) +
                       " is no valid " + Shown(from) + " input") +
            "; nothing written",
        ExitProblems);
  }
  text.erase(0, bom);

  // Every character the target lacks, each with its place; the conversion goes on after each.
  std::string output;
  std::vector<std::string> lacking;
  // Each pass encodes the rest of the text from `at` and ends at the next character the target
  // lacks. `output` then has gaps, which does no harm: any entry in `lacking` leads to a throw
  // before the write.
  for (std::size_t at = 0;;) {
    const Engine::CodePage::TConverter::TResult encoded = encode.Run(std::string_view(text).substr(at), output);
    if (encoded.Ok) break;
    // FailOffset counts from the start of the part passed to Run, so `at` is added to get an
    // offset in the whole text.
    const std::size_t offset = at + encoded.FailOffset;
    const TPosition p = PositionIn(text, offset);
    lacking.push_back("line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
                      KeyAt(text, p, offset) + ": " +
                      Engine::CodePage::DescribeCharacter(std::string_view(text).substr(offset)) +
                      " has no equivalent in " + Shown(to));
    // Skips the whole character that failed, and at least one byte, so the loop moves forward on
    // every failure. In "a€b" with a target that lacks the euro sign, the first pass fails at
    // offset 1, the sign takes 3 bytes, and the next pass starts at 4 with "b".
    const std::size_t length = Engine::CodePage::Utf8SequenceAt(text, offset);
    at = offset + (length ? length : 1);
  }
  // One missing character fits into the error message itself. Several are listed on standard
  // error, one a line, and the exception then carries only their number.
  if (lacking.size() == 1) throw EToolError(failed + lacking.front() + "; nothing written", ExitProblems);
  if (!lacking.empty()) {
    std::cout.flush();
    for (const std::string& line : lacking) std::cerr << "lumaro-ps3: " << Shown(inPath) << ": " << line << '\n';
    throw EToolError(failed + std::to_string(lacking.size()) + " characters have no equivalent in " + Shown(to) +
                         "; nothing written",
                     ExitProblems);
  }
  Cli::WriteOutput(outPath, output);
  return ExitClean;
}

Cli::TCommand ConvertCommand(CLI::App& app) {
  struct TOptions {
    std::string From, To, In, Out;
    bool Force = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "convert", "Re-encode a translation file; a character the target lacks stops it, and nothing is written");
  cmd->add_option("--from", o->From, "The code page of IN (iconv name, e.g. UTF-8, UTF-16)")
      ->required()
      ->type_name("CP");
  cmd->add_option("--to", o->To, "The code page to write (iconv name, e.g. WINDOWS-1252)")->required()->type_name("CP");
  Cli::AddInput(*cmd, o->In, "The file to convert; - reads standard input", "IN");
  CLI::Option* out = Cli::AddOutput(*cmd, o->Out, o->Force, "OUT");
  cmd->footer(
      "An invalid input sequence stops the conversion with its line, column and key; every character the target\n"
      "lacks is listed so, and then nothing is written. A byte-order mark at the start of IN is dropped.\n"
      "Exit status: 0 converted; 1 not convertible, or OUT cannot be written; 2 IN cannot be read, OUT exists\n"
      "(without --force), an unknown code page or wrong arguments.");
  return {cmd, [o, out] { return Convert(o->From, o->To, o->In, Given(out, o->Out), o->Force); }};
}

int FormShow(const std::string& path, const std::string& codePage) {
  const Engine::CodePage::TCodePage cp(codePage);
  const TInput in = Engine::Input::ReadInput(path);
  std::unique_ptr<Classes::TComponent> root;
  try {
    // The raw pointer returned is taken over at once. Everything FormShow collects belongs to this
    // root, so it has to live until the last line is printed.
    root.reset(Classes::ReadComponentText(in.Bytes, nullptr));
  } catch (const Classes::EReadError& e) {
    // Text that is no valid form ends with the status for a file that cannot be read, not with the
    // one for a form that lacks the component.
    throw EToolError("cannot read form " + Quoted(path) + ": " + e.Message().str(), ExitUsage);
  }
  const std::string shownPath = Shown(path);
  std::vector<TLumaroPrintSys3*> found;
  CollectComponents(*root, found);
  if (found.empty()) {
    std::cout << shownPath << ": the form holds no TLumaroPrintSys3\n";
    return ExitProblems;
  }
  const std::vector<AnsiString> defaults = DefaultTexts();
  for (const TLumaroPrintSys3* c : found) {
    // A component without a name is shown by its class. The line below then leaves the class out
    // of the parentheses, so it appears once: "LumaroPrintSys31 (TLumaroPrintSys3 in Form1)"
    // against "TLumaroPrintSys3 (in Form1)".
    const std::string name = Shown(c->Name().IsEmpty() ? c->ClassName().str() : c->Name().str());
    const std::string where =
        c == root.get() ? std::string("the form's root")
                        : "in " + Shown(root->Name().IsEmpty() ? root->ClassName().str() : root->Name().str());
    std::cout << shownPath << ": " << name << " ("
              << (c->Name().IsEmpty() ? std::string() : Shown(c->ClassName().str()) + " ") << where << ") "
              << (c->Connected() ? "connects when the form is loaded (Connected = True)"
                                 : "does not connect when the form is loaded (Connected = False): its texts reach the "
                                   "library only when the program calls Connect")
              << '\n';
    for (const TCatalogueEntry& e : CatalogueEntries())
      if (c->*e.Text != defaults[e.Position - 1])
        std::cout << "  " << e.Property << " = " << ShowValue(cp, (c->*e.Text).str()) << '\n';
    // DifferingTexts makes the same comparison as the loop above, so the number agrees with the
    // lines just printed. The verb follows Connected, as the texts of an unconnected component are
    // only stored.
    std::cout << shownPath << ": " << name << (c->Connected() ? " applies " : " holds ") << DifferingTexts(*c, defaults)
              << " of " << Lumaroprintsys3::CatalogueSize << " texts different from the defaults\n";
  }
  return ExitClean;
}

int FormFromIni(const std::string& iniPath, const std::optional<std::string>& outPath, bool force,
                const std::string& codePage) {
  const Engine::CodePage::TCodePage cp(codePage);
  const TInput in = Engine::Input::ReadInput(iniPath);
  // Decides whether a summary is printed: without a file the form itself goes to standard output,
  // and a summary would end up inside it.
  const bool toFile = outPath && !Engine::Input::IsStandardStream(*outPath);
  const TInput* inputs[] = {&in};
  Cli::CheckOutput(outPath, inputs, force, "form");
  RequireReadableTranslation(in, cp, "make a form of", false);
  const auto root = std::make_unique<Classes::TComponent>(nullptr);
  root->SetName("Form1");
  // Made with a plain new because `root` becomes its owner and frees it. That ownership is also
  // what places it inside the form that is written.
  auto* component = new TLumaroPrintSys3(root.get());
  component->SetName("LumaroPrintSys31");
  component->LoadFromString(in.Bytes);
  // Set after the load, so the texts are in place when the component connects. Connected is then
  // true in the form that is written, as the summary states.
  component->SetConnected(true);
  Cli::WriteOutput(outPath, Classes::WriteComponentText(*root).str());
  if (toFile)
    std::cout << Shown(*outPath) << ": Form1 holding LumaroPrintSys31 (Connected = True) with "
              << DifferingTexts(*component, DefaultTexts()) << " of " << Lumaroprintsys3::CatalogueSize
              << " texts different from the defaults\n";
  return ExitClean;
}

Cli::TCommand FormCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Ini, Out, CodePage;
    bool Force = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("form",
                         "Show the TLumaroPrintSys3 of a stored form: whether it connects and the texts it applies;\n"
                         "with --from-ini, write a form holding a connected TLumaroPrintSys3 with a file's texts");
  CLI::Option* file =
      Cli::AddInput(*cmd, o->File, "The stored form (.dfm form text); - reads standard input", "FILE", true);
  CLI::Option* fromIni =
      cmd->add_option("--from-ini", o->Ini, "Make a form of this translation file (- reads standard input)")
          ->type_name("FILE.ini");
  CLI::Option* out = Cli::AddOutput(*cmd, o->Out, o->Force, "FORM", "With --from-ini: write the form to FORM");
  CLI::Option* codePage = Cli::AddCodePage(*cmd, o->CodePage, "the file read");
  // FILE and --from-ini name two different inputs, so only one may be given. -o makes sense only
  // when a form is made, hence its need for --from-ini.
  fromIni->excludes(file);
  out->needs(fromIni);
  cmd->footer(
      "Exit status: 0 done; 1 the form holds no TLumaroPrintSys3, FILE.ini is refused or FORM cannot be written;\n"
      "2 a file cannot be read (or is no valid form), FORM exists (without --force) or wrong arguments.");
  return {cmd, [o, fromIni, out, codePage] {
            // Tests whether the option was given and not whether its value is empty. Each branch
            // passes the file it really reads to CodePageFor.
            if (fromIni->count())
              return FormFromIni(o->Ini, Given(out, o->Out), o->Force, Cli::CodePageFor(codePage, o->CodePage, o->Ini));
            // The parser cannot mark FILE as required, since --from-ini may take its place. The
            // case with neither is therefore caught here.
            if (o->File.empty()) throw EToolError("form: a FORM file or --from-ini FILE.ini is required", ExitUsage);
            return FormShow(o->File, Cli::CodePageFor(codePage, o->CodePage, o->File));
          }};
}

int Catalogue(bool tsv) {
  const auto entries = CatalogueEntries();
  // Positions start at 1, so the vector has one slot more than there are entries and slot 0 stays
  // unused. The areas include their Last position and together have to cover the catalogue: a slot
  // left out would stay null, and a std::string cannot be made from a null pointer.
  std::vector<const char*> areaOf(entries.size() + 1);
  for (const auto& a : CatalogueAreas())
    for (std::size_t p = a.First; p <= a.Last; ++p) areaOf[p] = a.Heading;
  // Meant for other programs, so this form is written without padding and returns before any width
  // is measured.
  if (tsv) {
    std::string out = "position\tproperty\tresource_identifier\tini_key\tarea\n";
    for (const TCatalogueEntry& e : entries)
      out += std::to_string(e.Position) + '\t' + e.Property + '\t' + e.ResourceIdentifier + '\t' +
             std::string(e.IniKey) + '\t' + areaOf[e.Position] + '\n';
    Cli::WriteOutput(std::nullopt, out);
    return ExitClean;
  }
  const std::string head[] = {"Position", "Property", "Resource identifier", "INI key", "Area"};
  // Starts from the headings, so a column is never narrower than its title. Area comes last and
  // needs no width, which also keeps blanks off the line ends.
  std::size_t width[4] = {head[0].size(), head[1].size(), head[2].size(), head[3].size()};
  for (const TCatalogueEntry& e : entries) {
    width[0] = std::max(width[0], std::to_string(e.Position).size());
    width[1] = std::max(width[1], std::string_view(e.Property).size());
    width[2] = std::max(width[2], std::string_view(e.ResourceIdentifier).size());
    width[3] = std::max(width[3], e.IniKey.size());
  }
  // Requires w to be at least the length of s, since the unsigned difference would otherwise wrap
  // to a huge count. The widths are taken over the headings and every entry before the first row
  // is built, which keeps this true.
  auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
  auto row = [&](const std::string& pos, const std::string& prop, const std::string& res, const std::string& key,
                 const std::string& area) {
    // Positions are set to the right and the other columns to the left. If "Position" sets the
    // width at 8, "42" gets 6 blanks before it.
    return std::string(width[0] - pos.size(), ' ') + pos + "  " + pad(prop, width[1]) + "  " + pad(res, width[2]) +
           "  " + pad(key, width[3]) + "  " + area + "\n";
  };
  std::string out = row(head[0], head[1], head[2], head[3], head[4]);
  for (const TCatalogueEntry& e : entries)
    out += row(std::to_string(e.Position), e.Property, e.ResourceIdentifier, std::string(e.IniKey), areaOf[e.Position]);
  Cli::WriteOutput(std::nullopt, out);
  return ExitClean;
}

Cli::TCommand CatalogueCommand(CLI::App& app) {
  // A single flag needs no struct, but it is shared with the closure for the same reason: CLI11
  // writes to it after this function has returned.
  auto tsv = std::make_shared<bool>(false);
  CLI::App* cmd =
      app.add_subcommand("catalogue", "List position, property, resource identifier, INI key and area of every text");
  cmd->add_flag("--tsv", *tsv, "Tab-separated values with a header line");
  cmd->footer("Exit status: 0 listed; 2 wrong arguments.");
  return {cmd, [tsv] { return Catalogue(*tsv); }};
}

}  // namespace Commands
