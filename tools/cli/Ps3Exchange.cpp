/*
 * Moves translations between the component's INI files and PO or XLIFF exchange files. Export
 * builds one entry per catalogue text from an INI file and can merge an earlier exchange file;
 * Import checks exchange entries and puts the accepted ones into an INI document; Pretranslate
 * fills the gaps of one INI file's entries from another's. The catalogue ties them together: its
 * 1-based Position indexes the default texts and the per-text arrays. Content problems that forbid
 * a result are thrown as EToolError before the output is written, while milder ones are collected
 * as findings and reported.
 */
#include "Ps3Exchange.h"

#include "Ps3Input.h"

#include "IniFiles.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Ps3CodePage.h"
#include "Ps3Commands.h"
#include "Ps3Errors.h"
#include "Ps3IniScan.h"
#include "Ps3Input.h"
#include "Ps3Po.h"
#include "Ps3TextRules.h"
#include "Ps3Xliff.h"
#include "StringList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Ps3exchange {

using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::IniSection;
using Lumaroprintsys3::TCatalogueEntry;
using Ps3check::TFinding;
using Ps3errors::EToolError;
using Ps3errors::ExitClean;
using Ps3errors::ExitProblems;
using Ps3errors::ExitUsage;
using Ps3errors::Quoted;

namespace {

// Indexed directly by catalogue Position, hence one slot more than there are texts; slot 0 is a
// filler. A position that no area covers keeps the empty heading instead of a null pointer, so
// callers can build a string from it unchecked.
std::vector<const char*> AreaHeadings() {
  std::vector<const char*> areaOf(Lumaroprintsys3::CatalogueSize + 1, "");
  for (const auto& a : CatalogueAreas())
    for (std::size_t p = a.First; p <= a.Last; ++p) areaOf[p] = a.Heading;
  return areaOf;
}

// Whether `a` and `b` hold the same translations and states, key by key, whatever their order: a
// translator's revision changes one of them, a new untranslated entry does not.
bool SameTranslations(const TExchangeFile& a, const TExchangeFile& b) {
  // The tuples hold views into the file's own strings, so they are valid only while both files
  // stay alive and unchanged, which the comparison below guarantees. Sorting removes the order of
  // the entries from the comparison. Source and Obsolete are part of the tuple, so a changed
  // English text or a translated entry that became obsolete counts as a difference too.
  auto states = [](const TExchangeFile& f) {
    std::vector<std::tuple<bool, std::string_view, std::string_view, std::string_view, bool>> out;
    out.reserve(f.Entries.size());
    for (const TEntry& e : f.Entries)
      if (!e.Target.empty()) out.emplace_back(e.Obsolete, e.Key, e.Source, e.Target, e.Fuzzy);
    std::sort(out.begin(), out.end());
    return out;
  };
  return states(a) == states(b);
}

// XLIFF records only the file name of iniPath, without its directories; PO output does not use
// iniPath at all.
std::string Serialize(const TExchangeFile& file, TFormat format, const std::string& iniPath) {
  return format == TFormat::Po ? Ps3po::WritePo(file)
                               : Ps3xliff::WriteXliff(file, std::filesystem::path(iniPath).filename().string());
}

// Reports go to standard output unless the result itself does.
std::ostream& Messages(const std::optional<std::string>& outPath) {
  // No path and a path naming the standard stream both mean that the result goes to standard
  // output, so either one sends the messages to standard error and keeps them out of the result.
  return outPath && !Ps3input::IsStandardStream(*outPath) ? std::cout : std::cerr;
}

// Guards ExportEntries against an INI file without the component's section, which would otherwise
// come out as a plausible file with everything untranslated. Callers pass requireSection as false
// where that outcome is wanted: for a template, and for a pre-translation target that is absent or
// empty.
TExchangeFile Entries(const std::string& path, std::string_view content, const Ps3codepage::TCodePage& cp,
                      const TExchangeFile* previous, bool requireSection) {
  if (requireSection && !Ps3iniscan::TIniScan(content).ReadSection(IniSection))
    throw EToolError("cannot export " + Quoted(path) + ": the file has no section [" + IniSection +
                         "], so the component reads no text of it (lumaro-ps3 check " + path + " tells why)",
                     ExitProblems);
  return ExportEntries(path, content, cp, previous);
}

}  // namespace

// Emits the catalogue's entries first, in catalogue order, then what is left of the previous file
// as obsolete entries. For a text that has both, the previous file's translation wins over the one
// in the INI file. Pretranslate pairs two results by index and so relies on this order.
TExchangeFile ExportEntries(const std::string& path, std::string_view content, const Ps3codepage::TCodePage& cp,
                            const TExchangeFile* previous) {
  const std::vector<System::AnsiString> defaults = Ps3commands::DefaultTexts();
  const std::vector<const char*> areaOf = AreaHeadings();
  const Ps3iniscan::TIniScan scan(content);
  std::unordered_map<std::string, const TEntry*> old;
  // The first pass enters live entries and the second the rest; try_emplace keeps what is already
  // there, so an obsolete entry is used only when no live one has its key. That way a text that
  // returns to the catalogue gets its old translation back. The map points into previous->Entries,
  // which must not change meanwhile.
  if (previous) {
    for (const TEntry& e : previous->Entries)
      if (!e.Obsolete) old.try_emplace(e.Key, &e);
    for (const TEntry& e : previous->Entries) old.try_emplace(e.Key, &e);
  }

  TExchangeFile out;
  out.CodePage = cp.Name();
  out.Entries.reserve(Lumaroprintsys3::CatalogueSize + (previous ? previous->Entries.size() : 0));
  std::unordered_set<std::string> keys;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    // Position counts from 1 and the vector from 0, so position 1 reads defaults[0]. The view
    // borrows from defaults, which lives until the function returns.
    const std::string_view english = defaults[e.Position - 1].str();
    TEntry x;
    x.Key = e.IniKey;
    x.Source = cp.ToUtf8(english);
    x.PascalFormat = !Ps3textrules::Placeholders(english).empty();
    x.Note = std::string(areaOf[e.Position]) + ", property " + e.Property;
    // A value equal to the library's text is no translation yet: exported as untranslated, an
    // import leaves it as it is.
    const Ps3iniscan::TIniLine* line = scan.ReadKey(IniSection, x.Key);
    if (line && line->Value.find('\0') != std::string::npos)
      throw EToolError("cannot export " + Quoted(path) + ": line " + std::to_string(line->Number) + ", key " + x.Key +
                           ": the text holds a NUL byte, which no PO or XLIFF file can hold; nothing written",
                       ExitProblems);
    if (line && line->Value != english) {
      // Checked before the conversion to UTF-8, so that a wrong code page stops the export with
      // the line, key and first offending byte instead of putting damaged text into the exchange
      // file.
      const std::vector<std::size_t> undefined = cp.UndefinedBytes(line->Value);
      if (!undefined.empty())
        throw EToolError("cannot export " + Quoted(path) + ": line " + std::to_string(line->Number) + ", key " + x.Key +
                             ": byte " +
                             Ps3errors::ByteText(static_cast<unsigned char>(line->Value[undefined.front()])) +
                             " is not defined in " + Ps3errors::Shown(Sysutils::UpperCase(cp.Name())) +
                             " (give the file's code page with --codepage); nothing written",
                         ExitProblems);
      x.Target = cp.ToUtf8(line->Value);
    }
    // The INI text set above survives only if the previous entry has no translation. Comments are
    // carried over in either case, so a translator's remark on an untranslated text is not lost.
    if (const auto it = old.find(x.Key); it != old.end()) {
      const TEntry& o = *it->second;
      if (!o.Target.empty()) {
        x.Target = o.Target;
        x.Fuzzy = o.Fuzzy;
      }
      x.Comments = o.Comments;
      // A translation made for another English text is kept but must be looked at again. If the
      // source was "Print" and is now "Print all", the entry becomes fuzzy with "Print" as its
      // previous source; this holds for a translation taken from the INI file as well. With an
      // unchanged source, an entry that is still fuzzy keeps the previous source recorded earlier.
      // Untranslated entries get none, as there is nothing to compare.
      if (!x.Target.empty()) {
        if (o.Source != x.Source) {
          x.Fuzzy = true;
          x.PreviousSource = o.Source;
        } else if (x.Fuzzy) {
          x.PreviousSource = o.PreviousSource;
        }
      }
    }
    if (!x.Target.empty() && x.Target == x.Source) x.Note += "\nThe translation is the library's own text.";
    keys.insert(x.Key);
    out.Entries.push_back(std::move(x));
  }
  if (previous) {
    // The insert both tests and records the key: catalogue keys are already in the set, and a key
    // that occurs twice in the previous file is carried over once, the first occurrence winning.
    // Entries without a key are dropped. Line is reset because it referred to the file that was
    // read.
    for (const TEntry& e : previous->Entries) {
      if (e.Key.empty() || !keys.insert(e.Key).second) continue;
      TEntry gone = e;
      gone.Obsolete = true;
      gone.Line = 0;
      out.Entries.push_back(std::move(gone));
    }
  }
  return out;
}

// Chooses the reader by content, not by file extension. Wide encodings are tested first because
// the check below looks at single bytes. Byte order mark and white space are skipped only for this
// decision; the reader gets the bytes whole. A first character "<" means XLIFF, and anything else,
// empty input included, goes to the PO reader.
TExchangeFile ReadExchange(std::string_view bytes, const std::string& path) {
  if (Ps3xliff::WideEncoding(bytes)) return Ps3xliff::ReadXliff(bytes, path);
  std::string_view start = bytes;
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  while (!start.empty() &&
         (start.front() == ' ' || start.front() == '\t' || start.front() == '\r' || start.front() == '\n'))
    start.remove_prefix(1);
  return start.starts_with("<") ? Ps3xliff::ReadXliff(bytes, path) : Ps3po::ReadPo(bytes, path);
}

// Works in two phases: the loop checks entries and collects encoded texts by catalogue position,
// and the document is touched only after the loop has finished. An EToolError on a late entry
// therefore leaves the document as it was. Entries that cannot be matched to a text are skipped
// with a finding; a character that cannot be encoded ends the import.
TImportResult ImportEntries(const TExchangeFile& in, const std::string& path, const std::string& codePage,
                            bool useFuzzy, Inifiles::TMemIniFile& document, TUntranslated untranslated) {
  const std::vector<System::AnsiString> defaults = Ps3commands::DefaultTexts();
  std::unordered_map<std::string, const TCatalogueEntry*> catalogue;
  // Keys are folded to lower case here and at the lookup, so an entry with different letter case
  // is still found and then reported as a case mismatch.
  for (const TCatalogueEntry& e : CatalogueEntries()) catalogue.emplace(Sysutils::LowerCase(e.IniKey), &e);
  Ps3codepage::RequireFileCodePage(codePage);
  Ps3codepage::TConverter encode("UTF-8", codePage);
  const std::string failed = "cannot import " + Quoted(path) + ": ";

  TImportResult result;
  // An empty optional means that the document's key is not touched, which differs from an engaged
  // one holding a text. This vector is indexed by Position - 1, the two below by Position:
  // position 5 uses texts[4], firstLine[5] and seen[5].
  std::vector<std::optional<std::string>> texts(Lumaroprintsys3::CatalogueSize);
  std::vector<std::size_t> firstLine(Lumaroprintsys3::CatalogueSize + 1, 0);
  std::vector<bool> seen(Lumaroprintsys3::CatalogueSize + 1, false);
  std::size_t suggestionsMade = 0;
  for (const TEntry& e : in.Entries) {
    if (e.Obsolete) continue;
    if (!e.ForeignKey.empty()) {
      result.Findings.push_back({e.Line,
                                 "",
                                 "other-section",
                                 "the entry names " + Ps3check::EscapedText(e.ForeignKey) +
                                     ", a key of another section: "
                                     "the component reads only [" +
                                     IniSection + "]; not imported",
                                 {}});
      continue;
    }
    if (e.Plural) {
      result.Findings.push_back(
          {e.Line,
           e.Key,
           "plural",
           (e.Key.empty() ? std::string("an entry") : "the entry for key " + Ps3check::EscapedText(e.Key)) +
               " has plural forms (msgid_plural), which no text of the component has; "
               "nothing of it imported",
           {}});
      continue;
    }
    if (e.Key.empty()) {
      result.Findings.push_back({e.Line,
                                 "",
                                 "unknown-key",
                                 "an entry without a key (msgctxt or resname): the component reads no text of it",
                                 {}});
      continue;
    }
    const auto it = catalogue.find(Sysutils::LowerCase(e.Key));
    if (it == catalogue.end()) {
      // The counter caps the suggestions for the whole import, not per entry. Once MaxSuggestions
      // lookups are made, whether or not they found something, further unknown keys are reported
      // without one.
      std::string suggestion =
          suggestionsMade < Ps3check::MaxSuggestions ? (++suggestionsMade, Ps3check::SuggestKey(e.Key)) : "";
      result.Findings.push_back({e.Line, e.Key, "unknown-key",
                                 "unknown key " + Ps3check::EscapedText(e.Key) +
                                     (suggestion.empty() ? std::string(": the component does not read it")
                                                         : " (did you mean " + suggestion + "?)"),
                                 suggestion});
      continue;
    }
    const TCatalogueEntry& c = *it->second;
    // Tested by position rather than by spelling, so two entries whose keys differ only in letter
    // case are duplicates as well.
    if (seen[c.Position]) {
      result.Findings.push_back({e.Line,
                                 e.Key,
                                 "duplicate-key",
                                 "duplicate entry for key " + Ps3check::EscapedText(e.Key) + ": the one on line " +
                                     std::to_string(firstLine[c.Position]) + " is imported, this one ignored",
                                 {}});
      continue;
    }
    seen[c.Position] = true;
    firstLine[c.Position] = e.Line;
    if (e.Key != c.IniKey)
      result.Findings.push_back({e.Line,
                                 e.Key,
                                 "case-mismatch",
                                 "key " + Ps3check::EscapedText(e.Key) + " differs from the catalogue key " +
                                     std::string(c.IniKey) + " only in letter case: imported as " +
                                     std::string(c.IniKey),
                                 {}});
    // With LibraryText the default text is stored like a translation, so that the key exists in
    // the new file. It is counted as untranslated all the same, and the total at the end makes up
    // for that.
    if (e.Target.empty()) {
      ++result.Untranslated;
      if (untranslated == TUntranslated::LibraryText) texts[c.Position - 1] = defaults[c.Position - 1].str();
      continue;
    }
    // A skipped fuzzy entry sets no text, not even the library's, so a new file lacks its key.
    if (e.Fuzzy && !useFuzzy) {
      ++result.Fuzzy;
      continue;
    }
    const std::string where = "line " + std::to_string(e.Line) + ", key " + e.Key;
    // Counts characters from 1 for the message while i moves in bytes. This must run before the
    // conversion: it ensures valid UTF-8, on which the recount after a failed conversion depends,
    // since a sequence length of 0 would keep that loop from advancing.
    std::size_t character = 1;
    for (std::size_t i = 0; i < e.Target.size(); ++character) {
      const std::size_t n = Ps3codepage::Utf8SequenceAt(e.Target, i);
      if (n == 0)
        throw EToolError(failed + where + ": byte " + Ps3errors::ByteText(static_cast<unsigned char>(e.Target[i])) +
                             " (character " + std::to_string(character) +
                             " of the text) is no valid UTF-8; nothing written",
                         ExitProblems);
      i += n;
    }
    std::string bytes;
    const Ps3codepage::TConverter::TResult r = encode.Run(e.Target, bytes);
    if (!r.Ok) {
      // Turns the byte offset of the failure into a character number. In a text whose first two
      // characters take 1 and 2 bytes, a failure at offset 3 gives i = 0, 1, 3 and so character 3.
      std::size_t at = 1;
      for (std::size_t i = 0; i < r.FailOffset; i += Ps3codepage::Utf8SequenceAt(e.Target, i)) ++at;
      throw EToolError(failed + where + ": " +
                           Ps3codepage::DescribeCharacter(std::string_view(e.Target).substr(r.FailOffset)) +
                           " (character " + std::to_string(at) + " of the text) has no equivalent in " +
                           Sysutils::UpperCase(codePage) + "; nothing written",
                       ExitProblems);
    }
    bool formatFails = false;
    // Compares the encoded bytes, as they would stand in the INI file, with the library's text.
    // Only a placeholder finding keeps the text out; other findings are reported and the text is
    // imported nevertheless.
    for (TFinding& f :
         Ps3check::CompareWithDefault(e.Line, e.Key, e.Key, defaults[c.Position - 1].str(), bytes, false)) {
      if (f.Kind == "placeholder") {
        formatFails = true;
        f.Message += "; not imported";
      }
      result.Findings.push_back(std::move(f));
    }
    if (!formatFails) texts[c.Position - 1] = std::move(bytes);
  }
  // Duplicates listed apart from the entries, which the loop above never saw. A FirstLine of 0
  // stands for an unknown line, and the message then names none.
  for (const TDuplicate& d : in.Duplicates)
    result.Findings.push_back({d.Line,
                               d.Key,
                               "duplicate-key",
                               "duplicate entry for key " + Ps3check::EscapedText(d.Key) +
                                   (d.FirstLine ? ": the one on line " + std::to_string(d.FirstLine) + " is imported"
                                                : std::string(": the first is imported")) +
                                   ", this one ignored",
                               {}});
  // The duplicates were appended last, so sorting puts them among the others by line. The stable
  // sort keeps findings on the same line in the order they were made.
  std::stable_sort(result.Findings.begin(), result.Findings.end(),
                   [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });

  const std::string_view section = IniSection;
  std::size_t written = 0;
  // Writes in catalogue order, whatever the order of the exchange file.
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const std::optional<std::string>& text = texts[e.Position - 1];
    if (!text) continue;
    document.WriteString(section, e.IniKey, *text);
    ++written;
  }
  // With LibraryText the untranslated entries were written too, so they are taken off again: 10
  // translations and 3 library texts make written 13 and the result 10. As each position is
  // accepted once, each counted entry filled its own slot and the difference cannot fall below
  // zero.
  result.Written = written - (untranslated == TUntranslated::LibraryText ? result.Untranslated : 0);
  return result;
}

// A template reads no INI file: the content is empty, no section is required, and entries are
// untranslated unless a merged file supplies them. The output path is checked before the exchange
// file is parsed, and writing comes last.
int Export(const TExportArgs& args) {
  const Ps3codepage::TCodePage cp(args.CodePage);
  std::optional<Ps3input::TInput> ini;
  if (!args.Template) ini = Ps3input::ReadInput(args.Input);
  std::optional<Ps3input::TInput> old;
  // Merging into the file it writes: locked from the read to the write, as update is.
  const auto lock = args.Merge && args.Output ? Ps3input::LockForReplacing(*args.Output) : std::nullopt;
  if (args.Merge) old = Ps3input::ReadInput(*args.Merge);
  if (args.Output && !Ps3input::IsStandardStream(*args.Output)) {
    // The entry is null for a template. The merged file is passed as a separate argument, as it
    // may be the very file that is written.
    const Ps3input::TInput* inputs[] = {ini ? &*ini : nullptr};
    Ps3input::CheckOutput(*args.Output, inputs, args.Force, "", "", old ? &*old : nullptr);
  }
  std::optional<TExchangeFile> previous;
  if (old) previous = ReadExchange(old->Bytes, *args.Merge);
  TExchangeFile out = Entries(args.Input, ini ? std::string_view(ini->Bytes) : std::string_view(), cp,
                              previous ? &*previous : nullptr, !args.Template);
  if (ini) Ps3commands::WarnUtf8InEightBit(args.Input, ini->Bytes, cp);
  // The language given wins, then that of the merged file, and last the one the INI file is named
  // for; a template without either stays without a language.
  out.Language = args.Language                             ? *args.Language
                 : previous && !previous->Language.empty() ? previous->Language
                 : args.Template                           ? std::string()
                                                           : Ps3codepage::LanguageOf(args.Input);
  if (previous) {
    out.LastTranslator = previous->LastTranslator;
    out.LanguageTeam = previous->LanguageTeam;
    out.HeaderComments = previous->HeaderComments;
    out.OtherHeaderFields = previous->OtherHeaderFields;
    // Compared once the entries are complete, so that merging again without any change to a
    // translation keeps the old date and does not look like a revision.
    if (SameTranslations(out, *previous)) out.RevisionDate = previous->RevisionDate;
  }
  Ps3input::WriteOutput(args.Output, Serialize(out, args.Format, args.Template ? std::string("template") : args.Input));
  return ExitClean;
}

int Import(const TImportArgs& given) {
  // "-o -" is standard output, as no -o is.
  TImportArgs args = given;
  if (args.Output && Ps3input::IsStandardStream(*args.Output)) args.Output.reset();
  const Ps3input::TInput input = Ps3input::ReadInput(args.Input);
  // The file updated is read once, here: what is checked is what the translations go into. A
  // device or FIFO there is refused before a byte of it is read.
  std::optional<Ps3input::TInput> existing;
  // Held in a named variable to the end of the function, past the write. Taken before the file is
  // read, so that the content checked is still the content replaced.
  const auto lock = args.Output ? Ps3input::LockForReplacing(*args.Output) : std::nullopt;
  if (args.Output) {
    existing = Ps3input::ReadInputIfPresent(*args.Output, Ps3input::TInputUse::Replace);
    const Ps3input::TInput* inputs[] = {&input};
    Ps3input::CheckOutput(*args.Output, inputs, false, "", "", existing ? &*existing : nullptr);
    // Writing into a file the component cannot read would leave its texts unread all the same.
    const std::string why = existing ? Ps3commands::UnreadableEncoding(existing->Bytes) : std::string();
    if (!why.empty()) throw EToolError("cannot import into " + Quoted(*args.Output) + ": " + why, ExitProblems);
  }
  const TExchangeFile in = ReadExchange(input.Bytes, args.Input);
  // The code page given wins over the one the exchange file names; failing both, it follows from
  // the language the output file is named for. The error message below repeats this order to say
  // where the page came from.
  const std::string codePage = args.CodePage ? *args.CodePage
                               : !in.CodePage.empty()
                                   ? in.CodePage
                                   : Ps3codepage::AnsiCodePageOf(args.Output ? *args.Output : std::string());
  if (existing) {
    // One file, one code page: texts written in another than the file's own would turn it into two.
    const Ps3codepage::TCodePage cp(codePage);
    const Ps3check::TCheckReport report =
        Ps3check::CheckTranslation(*args.Output, existing->Bytes, cp, Ps3commands::DefaultTexts());
    // Only the two kinds that show the file to be in another encoding stop the import; other
    // findings about the existing file are passed over here.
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
    const std::string fileLanguage = Ps3codepage::LanguageOf(*args.Output);
    // Reduces a tag to its language, so that regional variants do not raise the warning: "pt_BR"
    // and "pt-PT" both become "pt". A tag without a separator is kept whole.
    auto primary = [](const std::string& tag) { return Sysutils::LowerCase(tag.substr(0, tag.find_first_of("_-@."))); };
    if (!in.Language.empty() && !fileLanguage.empty() && primary(in.Language) != primary(fileLanguage)) {
      std::cout.flush();
      std::cerr << "lumaro-ps3: warning: " << Ps3errors::Shown(args.Input) << " is for language "
                << Ps3errors::Shown(in.Language) << ", but " << Ps3errors::Shown(*args.Output) << " is named for "
                << Ps3errors::Shown(fileLanguage) << '\n';
    }
  }
  Inifiles::TMemIniFile document{System::AnsiString()};
  if (existing) {
    Classes::TStringList lines;
    lines.SetText(existing->Bytes);
    document.SetStrings(lines);
  }
  // In an existing file an untranslated entry leaves the key as it stands, so a text already there
  // is not overwritten with English. A new file gets the library's text instead.
  const TUntranslated untranslated = existing ? TUntranslated::LeaveAlone : TUntranslated::LibraryText;
  const TImportResult result = ImportEntries(in, args.Input, codePage, args.UseFuzzy, document, untranslated);
  std::ostream& messages = Messages(args.Output);
  for (const TFinding& f : result.Findings) messages << Ps3check::FormatFinding(args.Input, f);
  Classes::TStringList lines;
  document.GetStrings(lines);
  Ps3input::WriteOutput(args.Output, lines.Text().str());
  // Printed after the write, so that a write ending in an exception is not followed by a count of
  // imported texts.
  messages << (args.Output ? *args.Output : std::string("standard output")) << ": " << result.Written
           << (result.Written == 1 ? " text" : " texts") << " imported in " << Sysutils::UpperCase(codePage);
  if (untranslated == TUntranslated::LibraryText)
    messages << "; " << result.Untranslated << " untranslated written as the library's text; left out " << result.Fuzzy
             << " fuzzy";
  else
    messages << "; left out " << result.Untranslated << " untranslated and " << result.Fuzzy << " fuzzy";
  messages << (result.Findings.empty() ? std::string() : "; " + std::to_string(result.Findings.size()) + " problems")
           << '\n';
  // Findings alone decide the status, even though the file has been written by now; untranslated
  // and skipped fuzzy entries do not count as problems.
  return result.Findings.empty() ? ExitClean : ExitProblems;
}

// Reads both INI files in the same code page and writes an exchange file in which borrowed
// translations are marked fuzzy, so that Import leaves them out by default until someone has
// reviewed them.
int Pretranslate(const TPretranslateArgs& args) {
  const Ps3codepage::TCodePage cp(args.CodePage);
  const Ps3input::TInput fromInput = Ps3input::ReadInput(args.From);
  const std::optional<Ps3input::TInput> targetContent = Ps3input::ReadInputIfPresent(args.Target);
  if (args.Output && !Ps3input::IsStandardStream(*args.Output)) {
    const Ps3input::TInput* inputs[] = {&fromInput, targetContent ? &*targetContent : nullptr};
    Ps3input::CheckOutput(*args.Output, inputs, args.Force, "");
  }
  const TExchangeFile from = Entries(args.From, fromInput.Bytes, cp, nullptr, true);
  // A target that is absent or has no bytes counts as wholly untranslated; one with content must
  // have the component's section.
  TExchangeFile out = Entries(args.Target, targetContent ? targetContent->Bytes : std::string(), cp, nullptr,
                              targetContent && !targetContent->Bytes.empty());
  out.Language = args.Language ? *args.Language : Ps3codepage::LanguageOf(args.Target);
  std::vector<std::string> filled;
  // Pairing by index works because both lists were built without a previous file: each holds just
  // the catalogue's entries in the same order, with no obsolete ones at the end.
  for (std::size_t i = 0; i < out.Entries.size() && i < from.Entries.size(); ++i) {
    TEntry& e = out.Entries[i];
    // A target text equal to the library's was exported as untranslated, so it is filled here like
    // a missing one.
    if (!e.Target.empty() || from.Entries[i].Target.empty()) continue;
    e.Target = from.Entries[i].Target;
    e.Fuzzy = true;
    e.Comments = "Pre-translated from " + args.From + ": review it.";
    if (e.Target == e.Source) e.Note += "\nThe translation is the library's own text.";
    filled.push_back(e.Key);
  }
  Ps3input::WriteOutput(args.Output, Serialize(out, args.Format, args.Target));
  std::ostream& messages = Messages(args.Output);
  for (const std::string& key : filled) messages << args.Target << ": " << key << ": pre-translated, to review\n";
  messages << args.Target << ": " << filled.size() << (filled.size() == 1 ? " text" : " texts")
           << " pre-translated from " << args.From << " and marked fuzzy for review; no existing translation changed\n";
  return ExitClean;
}

}  // namespace Ps3exchange
