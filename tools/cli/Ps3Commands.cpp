/*
 * Implements the translator's subcommands, each as a worker that returns the exit status and a
 * function that registers its options and wraps the worker in a handler. Most workers read the
 * file's bytes, refuse encodings the component cannot read, load the file into a new
 * TLumaroPrintSys3 and compare its texts with those of an untouched one. Connecting a component
 * changes what the library itself shows, so anything wanted from before must be taken first.
 * Results go to standard output or through Saving to a file, and failures leave as EToolError.
 */
#include "Ps3Commands.h"

#include "Dxpsdialogs.h"
#include "Dxpsres.h"
#include "Ps3Areas.h"
#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Ps3Check.h"
#include "Ps3CodePage.h"
#include "Ps3Errors.h"
#include "Ps3Fit.h"
#include "Ps3IniScan.h"
#include "Ps3Preview.h"
#include "Streaming.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>

#include <sys/stat.h>

namespace Ps3commands {

using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;
using Lumaroprintsys3::TLumaroPrintSys3;
using Ps3errors::EToolError;
using Ps3errors::ExitClean;
using Ps3errors::ExitProblems;
using Ps3errors::ExitUsage;
using Ps3cli::Given;
using Ps3errors::Quoted;
using System::AnsiString;

namespace {

// The owner is null, so the unique_ptr alone is responsible for destroying the component.
std::unique_ptr<TLumaroPrintSys3> NewComponent() { return std::make_unique<TLumaroPrintSys3>(nullptr); }

// Counts the catalogue texts that are not byte for byte the default. Positions start at 1, so the
// text at position 1 is compared with defaults[0]; defaults must be in the order DefaultTexts
// gives.
std::size_t DifferingTexts(const TLumaroPrintSys3& component, const std::vector<AnsiString>& defaults) {
  std::size_t n = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) n += component.*e.Text == defaults[static_cast<std::size_t>(e.Position - 1)] ? 0u : 1u;
  return n;
}

void WriteOut(std::string_view bytes) { std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); }


// A translation file the component will read, else EToolError naming the file.
void RequireReadableTranslation(const std::string& path, std::string_view verb) {
  // The content is read just for this test and then dropped; the caller lets the component load
  // the file again by its path.
  const std::string content = ReadInput(path);
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot " + std::string(verb) + " " + Quoted(path) + ": " + why, ExitProblems);
}

// A text for display: UTF-8, in double quotes, control characters escaped as a translation file
// writes them.
std::string ShowValue(const Ps3codepage::TCodePage& cp, std::string_view bytes) {
  std::string out = "\"";
  // Working byte by byte is enough for UTF-8: each byte of a multi-byte character is 0x80 or
  // above, so none can be mistaken for a character escaped here. A text holding a"b and a tab
  // comes out as "a\"b\t".
  for (const char ch : cp.ToUtf8(bytes)) {
    switch (ch) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += ch;
    }
  }
  return out + "\"";
}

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
    } else if (c != '\r' && (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      // Continuation bytes (10xxxxxx) are passed over, so a two-byte letter moves the column by
      // one.
      ++p.Column;
    }
  }
  return p;
}

// ", key K" when the line holding `p` in the UTF-8 `text` is a key line whose key ends before it.
std::string KeyAt(std::string_view text, const TPosition& p, std::size_t offset) {
  // Finds the end of the line, so that just this line is scanned and not the whole text.
  std::size_t end = p.LineStart;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  const std::vector<Ps3iniscan::TIniLine> line = Ps3iniscan::ScanLines(text.substr(p.LineStart, end - p.LineStart));
  if (line.empty() || line.front().Kind != Ps3iniscan::TLineKind::Key) return {};
  // Name has to be a view into text, not a copy: the pointer difference gives its byte offset
  // there. If the line starts at 10 and its key is the five bytes from 10 on, keyEnd is 15; offset
  // 20 then names the key, while offset 13 lies inside it.
  const std::size_t keyEnd =
      static_cast<std::size_t>(line.front().Name.data() - text.data()) + line.front().Name.size();
  // When the bad character is in the key itself, the key is not quoted, since its name would
  // contain that character.
  if (keyEnd > offset) return ", in a key";
  return ", key " + std::string(line.front().Name);
}

// Walks the ownership tree depth first, a component before those it owns, so the reports follow
// that order. The pointers collected stay owned by the tree and are valid just as long as its
// root.
void CollectComponents(Classes::TComponent& c, std::vector<TLumaroPrintSys3*>& found) {
  // The class test is what makes the static_cast valid; descendants of TLumaroPrintSys3 are
  // collected as well.
  if (c.ClassType().InheritsFrom(TLumaroPrintSys3::StaticClass())) found.push_back(static_cast<TLumaroPrintSys3*>(&c));
  for (int i = 0; i < c.ComponentCount(); ++i) CollectComponents(*c.Components(i), found);
}

}  // namespace

void Saving(const std::string& path, const std::function<void()>& save) {
  // The watch has to exist before save runs, because its reports cover the saves made during its
  // lifetime. If save throws, the exception passes through and no notice is printed.
  Fileio::TSaveWatch watch;
  save();
  for (const Fileio::TSaveReport& r : watch.Reports())
    if (r.OtherLinks > 0)
      std::cerr << "lumaro-ps3: " << Quoted(path) << " is now a file of its own: its " << r.OtherLinks
                << (r.OtherLinks == 1 ? " other name (hard link) keeps" : " other names (hard links) keep")
                << " the old content\n";
}

// Returns the reason the component could not read the content, worded to follow "cannot VERB FILE:
// ", or an empty string when none of these tests finds one.
std::string UnreadableEncoding(std::string_view content) {
  // Tested ahead of the NUL search, because UTF-16 holds a NUL byte for every ASCII character and
  // would otherwise get the less helpful message about not being a text file.
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
    return "the file is UTF-16: convert it first with lumaro-ps3 convert --from UTF-16 --to WINDOWS-1252";
  // UTF-16 without a byte-order mark normally ends up here.
  if (content.find('\0') != std::string_view::npos) return "not a text file (it holds NUL bytes)";
  if (content.starts_with("\xEF\xBB\xBF"))
    return "the file starts with a UTF-8 byte-order mark, so its section header is not recognised: convert it first "
           "with lumaro-ps3 convert --from UTF-8 --to WINDOWS-1252";
  return {};
}

// Reads the defaults from a new component that has loaded nothing. The result follows the order of
// CatalogueEntries, and callers index it with Position - 1, so the catalogue has to list its
// positions in sequence from 1.
std::vector<AnsiString> DefaultTexts() {
  const auto component = NewComponent();
  std::vector<AnsiString> texts;
  texts.reserve(Lumaroprintsys3::CatalogueSize);
  for (const TCatalogueEntry& e : CatalogueEntries()) texts.push_back(component.get()->*e.Text);
  return texts;
}

std::string ReadInput(const std::string& path) {
  std::optional<AnsiString> bytes = Fileio::ReadWholeFile(path);
  // A read that yields nothing is reported with the wording for a missing file and counts as a
  // usage error, exit status 2.
  if (!bytes) throw EToolError(Fileio::OpenErrorMessage(path, ENOENT), ExitUsage);
  return std::move(bytes->str());
}

// A new component already holds the complete set of default texts, so saving it unchanged gives
// the template.
int Template(const std::optional<std::string>& outPath, bool force) {
  const AnsiString text = NewComponent()->SaveToString();
  if (!outPath) {
    WriteOut(text);
    return ExitClean;
  }
  struct stat st;
  // With --force the existence test is skipped altogether. Without it the refusal comes before any
  // write and leaves the file as it was.
  if (!force && ::stat(outPath->c_str(), &st) == 0)
    throw EToolError("cannot write template " + Quoted(*outPath) +
                         ": the file exists (lumaro-ps3 update adds missing keys to it; --force replaces it)",
                     ExitUsage);
  Saving(*outPath, [&] { Fileio::WriteWholeFile(*outPath, text.str()); });
  return ExitClean;
}

Ps3cli::TCommand TemplateCommand(CLI::App& app) {
  struct TOptions {
    std::string Out;
    bool Force = false;
  };
  // The options are shared because CLI11 keeps references to these fields and parses after this
  // function has returned; the copy of the pointer in the handler keeps them alive. The other
  // commands hold theirs the same way.
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand("template", "Write a complete translation file with the texts of a new component");
  CLI::Option* out =
      cmd->add_option("-o,--output", o->Out, "Write to FILE (replaced atomically) instead of standard output")
          ->type_name("FILE");
  cmd->add_flag("--force", o->Force, "Replace FILE when it exists");
  cmd->footer("Exit status: 0 written; 2 FILE exists (without --force) or wrong arguments; 1 FILE cannot be written.");
  // Given is called inside the handler, since the option's count is not known until the command
  // line has been parsed.
  return {cmd, [o, out] { return Template(Given(out, o->Out), o->Force); }};
}

// Prints the report whether or not there are findings, and lets the exit status tell the two
// apart. The findings of --fit weigh the same as the others, so one text estimated too wide is
// enough for status 1.
int Check(const std::string& path, bool json, const std::string& codePage, bool fit) {
  const Ps3codepage::TCodePage cp(codePage);
  const std::string content = ReadInput(path);
  const std::vector<AnsiString> defaults = DefaultTexts();
  Ps3check::TCheckReport report = Ps3check::CheckTranslation(path, content, cp, defaults);
  if (fit) {
    const std::vector<Ps3check::TFinding> wide = Ps3fit::TooWide(content, cp);
    report.Findings.insert(report.Findings.end(), wide.begin(), wide.end());
    std::stable_sort(report.Findings.begin(), report.Findings.end(),
                     [](const Ps3check::TFinding& a, const Ps3check::TFinding& b) { return a.Line < b.Line; });
  }
  WriteOut(json ? Ps3check::FormatJson(report) : Ps3check::FormatText(report));
  return report.Findings.empty() ? ExitClean : ExitProblems;
}

Ps3cli::TCommand CheckCommand(CLI::App& app) {
  struct TOptions {
    std::string File, CodePage = "windows-1252";
    bool Json = false, Fit = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "check", "Read FILE as the component reads it: statistics per catalogue area, then every problem with its line");
  cmd->add_option("FILE", o->File, "The translation file")->required()->type_name("");
  cmd->add_flag("--json", o->Json, "Print the findings as JSON");
  cmd->add_flag("--fit", o->Fit, "Also report translations estimated too wide for their controls");
  Ps3cli::AddCodePage(*cmd, o->CodePage);
  cmd->footer(
      "Findings name line and key: unknown keys (with the nearest catalogue key), keys differing only in letter\n"
      "case, duplicates, accelerator marks '&' and Format placeholders (%s, %d, %0:s, ...) differing from the\n"
      "default, white space at the ends, lines that mean nothing, byte-order marks, UTF-16, UTF-8 in an 8-bit\n"
      "file, bytes the code page does not define, a missing section or catalogue keys in another section.\n"
      "Exit status: 0 no problems; 1 problems found; 2 the file cannot be read or wrong arguments.");
  return {cmd, [o] { return Check(o->File, o->Json, o->CodePage, o->Fit); }};
}

int Update(const std::string& path) {
  const std::string content = ReadInput(path);
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot update " + Quoted(path) + ": " + why, ExitProblems);
  // Counted from the bytes read before the save, because afterwards the file holds every key and
  // the number could no longer be found.
  std::size_t missing = 0;
  {
    const Ps3iniscan::TIniScan scan(content);
    for (const TCatalogueEntry& e : CatalogueEntries())
      missing += scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey) ? 0u : 1u;
  }
  const auto component = NewComponent();
  // A key the file lacks leaves the component's own default text in place, and that is how the
  // save comes to add it.
  component->LoadFromFile(path);
  // The save happens even when no key is missing, so the file is rewritten on every successful
  // run.
  Saving(path, [&] { component->SaveToFile(path); });
  if (missing == 0)
    std::cout << path << ": complete, no key added\n";
  else
    std::cout << path << ": " << missing << (missing == 1 ? " missing key" : " missing keys") << " added, "
              << Lumaroprintsys3::CatalogueSize - missing << " kept\n";
  return ExitClean;
}

Ps3cli::TCommand UpdateCommand(CLI::App& app) {
  auto file = std::make_shared<std::string>();
  CLI::App* cmd = app.add_subcommand(
      "update", "Add every missing key with the text a new component holds, keeping all else the file holds");
  cmd->add_option("FILE", *file, "The translation file")->required()->type_name("");
  cmd->footer(
      "Exit status: 0 updated; 1 refused (a UTF-16 file or one with a byte-order mark: convert it first) or\n"
      "FILE cannot be written; 2 FILE cannot be read or wrong arguments.");
  return {cmd, [file] { return Update(*file); }};
}

// Shows each chosen window twice, rendered before and after the translation is connected. The
// choice is tried in the order dialog, area, all, and with none of them three common windows are
// shown; the command's option rules keep a user from giving two at once.
int Apply(const std::string& path, const std::optional<std::string>& dialog, const std::string& codePage,
          const std::optional<std::string>& area, bool all) {
  std::vector<const Dxpsdialogs::TDialogView*> views;
  if (dialog) {
    const Dxpsdialogs::TDialogView* view = Dxpsdialogs::FindDialog(*dialog);
    if (!view) {
      // The message lists the names from the same table the search used, so a new dialog appears
      // in it without a change here.
      std::string names;
      for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs())
        names += (names.empty() ? "" : ", ") + std::string(v.Name);
      throw EToolError("unknown dialog " + Quoted(*dialog) + ": the dialogs are " + names, ExitUsage);
    }
    views.push_back(view);
  } else if (area) {
    views = Ps3areas::WindowsOfArea(Ps3areas::FindArea(*area));
  } else if (all) {
    for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) views.push_back(&v);
  } else {
    // These names must stay in the library's dialog table, since the loops below use the pointers
    // as they are.
    for (const char* name : {"print", "pagesetup", "zoom"}) views.push_back(Dxpsdialogs::FindDialog(name));
  }
  const Ps3codepage::TCodePage cp(codePage);
  RequireReadableTranslation(path, "apply");

  std::vector<AnsiString> before;
  // Every window is rendered before Connect, which changes the texts the views draw; rendering
  // inside the printing loop would show the translation on both sides.
  for (const Dxpsdialogs::TDialogView* v : views) before.push_back(v->Render());
  const auto component = NewComponent();
  component->LoadFromFile(path);
  component->Connect();
  const std::vector<AnsiString> defaults = DefaultTexts();
  // before and views run in parallel, so before[i] is the earlier picture of views[i].
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i) std::cout << '\n';
    std::cout << "The " << views[i]->Name << " " << Dxpsdialogs::KindName(views[i]->Kind)
              << " as the library shows it:\n"
              << cp.ToUtf8(before[i]);
    // This second Render of the same view picks up the connected texts. Like the first, it gives
    // bytes in the chosen code page, converted to UTF-8 just for display.
    std::cout << "After applying " << path << ":\n" << cp.ToUtf8(views[i]->Render());
  }
  // Counts over the whole catalogue, not just the windows shown above.
  std::cout << path << ": " << DifferingTexts(*component, defaults) << " of " << Lumaroprintsys3::CatalogueSize
            << " texts differ from the library's own\n";
  return ExitClean;
}

Ps3cli::TCommand ApplyCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Dialog, Area, CodePage = "windows-1252";
    bool All = false;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "apply", "Load FILE into a component, connect it, and show the library's dialogs before and after");
  cmd->add_option("FILE", o->File, "The translation file")->required()->type_name("");
  CLI::Option* dialog =
      cmd->add_option("--dialog", o->Dialog, "Show only this window (print, pagesetup, zoom, menu, ...)")
          ->type_name("NAME");
  CLI::Option* area =
      cmd->add_option("--area", o->Area, "Show the windows with the texts of this catalogue area (number or heading)")
          ->type_name("NAME");
  CLI::Option* all = cmd->add_flag("--all", o->All, "Show every window of the library");
  // An exclusion in CLI11 works in both directions, so these two statements cover all three pairs.
  dialog->excludes(area)->excludes(all);
  area->excludes(all);
  Ps3cli::AddCodePage(*cmd, o->CodePage);
  cmd->footer(
      "Exit status: 0 shown; 1 refused (the component would read nothing of FILE); 2 FILE cannot be read,\n"
      "an unknown dialog or wrong arguments.");
  return {cmd, [o, dialog, area] {
            return Apply(o->File, Given(dialog, o->Dialog), o->CodePage, Given(area, o->Area), o->All);
          }};
}

// Joins two views of the same file: the check's report, made from the raw bytes, and the texts the
// library shows once the component is connected.
int Preview(const std::string& path, const std::optional<std::string>& outPath, const std::string& codePage) {
  const Ps3codepage::TCodePage cp(codePage);
  const std::string content = ReadInput(path);
  const std::string why = UnreadableEncoding(content);
  if (!why.empty()) throw EToolError("cannot preview " + Quoted(path) + ": " + why, ExitProblems);
  const std::vector<AnsiString> defaults = DefaultTexts();
  const Ps3check::TCheckReport report = Ps3check::CheckTranslation(path, content, cp, defaults);

  const auto component = NewComponent();
  component->LoadFromFile(path);
  component->Connect();
  // Both lists follow the order of CatalogueEntries, so an index means the same text in each.
  std::vector<std::string> shown, english;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    // Read from the library's resource strings after Connect and not from the component, so the
    // page has what the windows would really display.
    shown.push_back(cp.ToUtf8(Dxpsres::ShownText(e.ResourceString)));
    english.push_back(cp.ToUtf8(defaults[e.Position - 1]));
  }
  const std::string page = Ps3preview::PreviewPage(report, shown, english);
  if (!outPath) {
    WriteOut(page);
    return ExitClean;
  }
  Saving(*outPath, [&] { Fileio::WriteWholeFile(*outPath, page); });
  // The summary is printed only when the page went to a file; on standard output it would end up
  // inside the page.
  std::cout << *outPath << ": " << report.Total.Translated << " translated, " << report.Total.Equal << " left equal, "
            << report.Total.Missing << " missing, " << report.Findings.size() << " problems\n";
  return ExitClean;
}

Ps3cli::TCommand PreviewCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Output, CodePage = "windows-1252";
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "preview", "Write one self-contained web page showing every text of FILE in the library's windows");
  cmd->add_option("FILE", o->File, "The translation file")->required()->type_name("");
  CLI::Option* out =
      cmd->add_option("-o,--output", o->Output, "Write to PAGE (replaced atomically) instead of standard output")
          ->type_name("PAGE");
  Ps3cli::AddCodePage(*cmd, o->CodePage);
  cmd->footer(
      "The page needs no network and no other file. Opened in a browser, it measures with its font which texts\n"
      "are wider than their controls, and counts them; #filter=untranslated, #filter=problems and\n"
      "#filter=overflow after its address show only those texts.\n"
      "Exit status: 0 written; 1 refused (the component would read nothing of FILE) or PAGE cannot be written;\n"
      "2 FILE cannot be read or wrong arguments.");
  return {cmd, [o, out] { return Preview(o->File, Given(out, o->Output), o->CodePage); }};
}

// Converts in two steps through UTF-8. An error in either step can then be placed by line, column
// and key in UTF-8 text, whatever the two code pages are. Both steps finish in memory before
// anything is written, so a failure leaves an existing output file untouched.
int Convert(const std::string& from, const std::string& to, const std::string& in,
            const std::optional<std::string>& outPath) {
  Ps3codepage::TConverter decode(from, "UTF-8");
  Ps3codepage::TConverter encode("UTF-8", to);
  const std::string input = ReadInput(in);
  const std::string failed = "cannot convert " + Quoted(in) + " from " + from + " to " + to + ": ";

  std::string text;
  const Ps3codepage::TConverter::TResult decoded = decode.Run(input, text);
  // A byte-order mark in the input, of whatever encoding, has become these three UTF-8 bytes by
  // now.
  const std::size_t bom = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (!decoded.Ok) {
    const std::string_view shown = std::string_view(text).substr(bom);
    const TPosition p = PositionIn(shown, shown.size());
    char hex[8];
    // FailOffset counts bytes of the input here, not of the decoded text. The value is used just
    // when a byte is invalid, not when the file ends inside a character.
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(input[decoded.FailOffset]));
    throw EToolError(failed + "line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
                         KeyAt(shown, p, shown.size()) +
                         (decoded.Incomplete ? ": the file ends inside a character of " + from
                                             : ": byte " + std::string(hex) + " is no valid " + from + " input") +
                         "; nothing written",
                     ExitProblems);
  }
  // Removed before encoding, since a target such as WINDOWS-1252 has no such character and would
  // refuse the file at its first position.
  text.erase(0, bom);

  std::string output;
  const Ps3codepage::TConverter::TResult encoded = encode.Run(text, output);
  if (!encoded.Ok) {
    // In this step FailOffset counts bytes of the UTF-8 text, so it serves directly for the
    // position, the key and the character named in the message.
    const TPosition p = PositionIn(text, encoded.FailOffset);
    throw EToolError(failed + "line " + std::to_string(p.Line) + ", column " + std::to_string(p.Column) +
                         KeyAt(text, p, encoded.FailOffset) + ": " +
                         Ps3codepage::DescribeCharacter(std::string_view(text).substr(encoded.FailOffset)) + " has no equivalent in " + to +
                         "; nothing written",
                     ExitProblems);
  }
  if (outPath)
    Saving(*outPath, [&] { Fileio::WriteWholeFile(*outPath, output); });
  else
    WriteOut(output);
  return ExitClean;
}

Ps3cli::TCommand ConvertCommand(CLI::App& app) {
  struct TOptions {
    std::string From, To, In, Out;
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd = app.add_subcommand(
      "convert", "Re-encode a translation file; a character the target lacks stops it, and nothing is written");
  cmd->add_option("--from", o->From, "The code page of IN (iconv name, e.g. UTF-8, UTF-16)")
      ->required()
      ->type_name("CP");
  cmd->add_option("--to", o->To, "The code page to write (iconv name, e.g. WINDOWS-1252)")->required()->type_name("CP");
  cmd->add_option("IN", o->In, "The file to convert")->required()->type_name("");
  CLI::Option* out =
      cmd->add_option("-o,--output", o->Out, "Write to OUT (replaced atomically) instead of standard output")
          ->type_name("OUT");
  cmd->footer(
      "An invalid input sequence or a character the target lacks stops the conversion with its line, column\n"
      "and key, and nothing is written. A byte-order mark at the start of IN is dropped.\n"
      "Exit status: 0 converted; 1 not convertible, or OUT cannot be written; 2 IN cannot be read, an unknown\n"
      "code page or wrong arguments.");
  return {cmd, [o, out] { return Convert(o->From, o->To, o->In, Given(out, o->Out)); }};
}

// Lists each TLumaroPrintSys3 in a stored form with its state and the texts that differ from the
// defaults. A form without one gives status 1 as an ordinary report on standard output, not as an
// error.
int FormShow(const std::string& path, const std::string& codePage) {
  const Ps3codepage::TCodePage cp(codePage);
  std::unique_ptr<Classes::TComponent> root;
  try {
    // The reader returns a bare pointer, and root takes ownership at once. It must outlive found,
    // whose pointers lead into this tree.
    root.reset(Classes::ReadComponentFile(path, nullptr));
  } catch (const Classes::EReadError& e) {
    // The message begins "PATH: line L, column C: ..."; quote the path as our messages do.
    std::string_view why = e.Message().str();
    if (why.starts_with(path + ": ")) why.remove_prefix(path.size() + 2);
    throw EToolError("cannot read form " + Quoted(path) + ": " + std::string(why), ExitUsage);
  }
  std::vector<TLumaroPrintSys3*> found;
  CollectComponents(*root, found);
  if (found.empty()) {
    std::cout << path << ": the form holds no TLumaroPrintSys3\n";
    return ExitProblems;
  }
  const std::vector<AnsiString> defaults = DefaultTexts();
  for (const TLumaroPrintSys3* c : found) {
    // An unnamed component goes by its class name, and the class is then left out of the brackets:
    // "LumaroPrintSys31 (TLumaroPrintSys3 in Form1)" when named, "TLumaroPrintSys3 (in Form1)"
    // when not.
    const std::string name = c->Name().IsEmpty() ? c->ClassName().str() : c->Name().str();
    const std::string where = c == root.get()
                                  ? std::string("the form's root")
                                  : "in " + (root->Name().IsEmpty() ? root->ClassName().str() : root->Name().str());
    std::cout << path << ": " << name << " (" << (c->Name().IsEmpty() ? std::string() : c->ClassName().str() + " ")
              << where << ") "
              << (c->Connected() ? "connects when the form is loaded (Connected = True)"
                                 : "does not connect when the form is loaded (Connected = False): its texts reach the "
                                   "library only when the program calls Connect")
              << '\n';
    for (const TCatalogueEntry& e : CatalogueEntries())
      if (c->*e.Text != defaults[e.Position - 1])
        std::cout << "  " << e.Property << " = " << ShowValue(cp, (c->*e.Text).str()) << '\n';
    // "applies" or "holds" follows Connected, because an unconnected component keeps its texts to
    // itself until the program calls Connect.
    std::cout << path << ": " << name << (c->Connected() ? " applies " : " holds ") << DifferingTexts(*c, defaults)
              << " of " << Lumaroprintsys3::CatalogueSize << " texts different from the defaults\n";
  }
  return ExitClean;
}

// Builds a small form in memory, a root owning one component, and writes it as form text. Unlike
// the other commands that load a file, it marks the component as connected, so the form applies
// its texts when a program loads it.
int FormFromIni(const std::string& iniPath, const std::optional<std::string>& outPath) {
  RequireReadableTranslation(iniPath, "make a form of");
  const auto root = std::make_unique<Classes::TComponent>(nullptr);
  root->SetName("Form1");
  // The root is passed as owner and destroys the component with itself, so this pointer must not
  // be deleted.
  auto* component = new TLumaroPrintSys3(root.get());
  component->SetName("LumaroPrintSys31");
  // The texts are loaded before Connected is set, the same order as the load and Connect in Apply.
  component->LoadFromFile(iniPath);
  component->SetConnected(true);
  if (!outPath) {
    WriteOut(Classes::WriteComponentText(*root));
    return ExitClean;
  }
  Saving(*outPath, [&] { Classes::WriteComponentFile(*root, *outPath); });
  std::cout << *outPath << ": Form1 holding LumaroPrintSys31 (Connected = True) with "
            << DifferingTexts(*component, DefaultTexts()) << " of " << Lumaroprintsys3::CatalogueSize
            << " texts different from the defaults\n";
  return ExitClean;
}

Ps3cli::TCommand FormCommand(CLI::App& app) {
  struct TOptions {
    std::string File, Ini, Out, CodePage = "windows-1252";
  };
  auto o = std::make_shared<TOptions>();
  CLI::App* cmd =
      app.add_subcommand("form",
                         "Show the TLumaroPrintSys3 of a stored form: whether it connects and the texts it applies;\n"
                         "with --from-ini, write a form holding a connected TLumaroPrintSys3 with a file's texts");
  // Not marked as required, because --from-ini can take its place; the handler checks that one of
  // the two was given.
  CLI::Option* file = cmd->add_option("FILE", o->File, "The stored form (.dfm form text)")->type_name("");
  CLI::Option* fromIni =
      cmd->add_option("--from-ini", o->Ini, "Make a form of this translation file")->type_name("FILE.ini");
  CLI::Option* out =
      cmd->add_option("-o,--output", o->Out, "With --from-ini: write the form to FORM (replaced atomically)")
          ->type_name("FORM");
  Ps3cli::AddCodePage(*cmd, o->CodePage);
  fromIni->excludes(file);
  // Showing a form has no output file, so -o without --from-ini is refused while parsing.
  out->needs(fromIni);
  cmd->footer(
      "Exit status: 0 done; 1 the form holds no TLumaroPrintSys3, FILE.ini is refused or FORM cannot be written;\n"
      "2 a file cannot be read (or is no valid form) or wrong arguments.");
  return {cmd, [o, fromIni, out] {
            // Tested first: with --from-ini the FILE argument is empty, and the next check would
            // refuse the command.
            if (fromIni->count()) return FormFromIni(o->Ini, Given(out, o->Out));
            if (o->File.empty()) throw EToolError("form: a FORM file or --from-ini FILE.ini is required", ExitUsage);
            return FormShow(o->File, o->CodePage);
          }};
}

int Catalogue(bool tsv) {
  const auto entries = CatalogueEntries();
  // Positions start at 1, so one extra slot lets them index directly and slot 0 stays unused. The
  // areas, whose Last is inclusive, must together cover every position, since the headings are
  // appended below without a test for null.
  std::vector<const char*> areaOf(entries.size() + 1);
  for (const auto& a : CatalogueAreas())
    for (std::size_t p = a.First; p <= a.Last; ++p) areaOf[p] = a.Heading;
  if (tsv) {
    std::string out = "position\tproperty\tresource_identifier\tini_key\tarea\n";
    for (const TCatalogueEntry& e : entries)
      out += std::to_string(e.Position) + '\t' + e.Property + '\t' + e.ResourceIdentifier + '\t' +
             std::string(e.IniKey) + '\t' + areaOf[e.Position] + '\n';
    WriteOut(out);
    return ExitClean;
  }
  const std::string head[] = {"Position", "Property", "Resource identifier", "INI key", "Area"};
  // Starting from the headings keeps each column at least as wide as its title. Area has no width
  // because it comes last and needs no padding.
  std::size_t width[4] = {head[0].size(), head[1].size(), head[2].size(), head[3].size()};
  for (const TCatalogueEntry& e : entries) {
    width[0] = std::max(width[0], std::to_string(e.Position).size());
    width[1] = std::max(width[1], std::string_view(e.Property).size());
    width[2] = std::max(width[2], std::string_view(e.ResourceIdentifier).size());
    width[3] = std::max(width[3], e.IniKey.size());
  }
  // w must not be smaller than the text, or the unsigned subtraction would wrap to a huge count.
  // The loop above ensures this by measuring every entry that is printed.
  auto pad = [](std::string s, std::size_t w) { return s + std::string(w - s.size(), ' '); };
  auto row = [&](const std::string& pos, const std::string& prop, const std::string& res, const std::string& key,
                 const std::string& area) {
    // The position is aligned to the right and the other columns to the left: under the eight
    // letters of "Position", 42 is printed after six spaces.
    return std::string(width[0] - pos.size(), ' ') + pos + "  " + pad(prop, width[1]) + "  " + pad(res, width[2]) +
           "  " + pad(key, width[3]) + "  " + area + "\n";
  };
  std::string out = row(head[0], head[1], head[2], head[3], head[4]);
  for (const TCatalogueEntry& e : entries)
    out += row(std::to_string(e.Position), e.Property, e.ResourceIdentifier, std::string(e.IniKey), areaOf[e.Position]);
  WriteOut(out);
  return ExitClean;
}

Ps3cli::TCommand CatalogueCommand(CLI::App& app) {
  auto tsv = std::make_shared<bool>(false);
  CLI::App* cmd =
      app.add_subcommand("catalogue", "List position, property, resource identifier, INI key and area of every text");
  cmd->add_flag("--tsv", *tsv, "Tab-separated values with a header line");
  cmd->footer("Exit status: 0 listed; 2 wrong arguments.");
  return {cmd, [tsv] { return Catalogue(*tsv); }};
}

}  // namespace Ps3commands
