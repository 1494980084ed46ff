/*
 * Moves texts between an INI translation file and the entry list that PO and XLIFF files are read
 * into and written from. Going out, ExportFile checks the section, ExportEntries builds an entry
 * per catalogue text and merges an earlier exchange file, and WriteExchange renders the result.
 * Coming back, ReadExchange picks the parser and ImportEntries puts the accepted texts into an
 * in-memory INI document. A problem with a single entry becomes a finding, while a text that
 * cannot be represented throws and stops the whole run. Both directions index their tables by
 * catalogue position, which counts from 1.
 */
#include "engine/exchange/Exchange.h"

#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "engine/check/Readable.h"
#include "engine/check/TextRules.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Po.h"
#include "engine/exchange/Xliff.h"
#include "engine/support/Errors.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace Engine::Exchange {

using Engine::Check::TFinding;
using Engine::Errors::EToolError;
using Engine::Errors::ExitClean;
using Engine::Errors::ExitProblems;
using Engine::Errors::ExitUsage;
using Engine::Errors::Quoted;
using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::IniSection;
using Lumaroprintsys3::TCatalogueEntry;

namespace {

std::vector<const char*> AreaHeadings() {
  // Indexed directly by position, so slot 0 stays unused and the extra element makes room for the
  // last one. A position outside the areas keeps "", which can still be turned into a std::string,
  // unlike a null pointer.
  std::vector<const char*> areaOf(Lumaroprintsys3::CatalogueSize + 1, "");
  for (const auto& a : CatalogueAreas())
    for (std::size_t p = a.First; p <= a.Last; ++p) areaOf[p] = a.Heading;
  return areaOf;
}

// Whether `a` and `b` hold the same translations and states, key by key, whatever their order: a
// translator's revision changes one of them, a new untranslated entry does not.
bool SameTranslations(const TExchangeFile& a, const TExchangeFile& b) {
  // Sorting makes the order of entries irrelevant. The views point into the entries of `f`, so
  // both files must outlive the comparison, as they do here. Comments, notes and PreviousSource do
  // not count as a change.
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

}  // namespace

// `previous` may be null; the texts then come from the INI content alone. Otherwise each entry
// starts from the INI value and a translation in `previous` replaces it.
TExchangeFile ExportEntries(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp,
                            const TExchangeFile* previous) {
  const std::vector<System::AnsiString> defaults = Engine::Readable::DefaultTexts();
  const std::vector<const char*> areaOf = AreaHeadings();
  const Inifiles::TIniLines scan(content);
  // Filled in two passes because try_emplace keeps the first entry of a key: live entries go in
  // first, so an obsolete one serves only where no live one exists. That gives a text that is back
  // in the catalogue its old translation again. The pointers refer to entries of `previous`.
  std::unordered_map<std::string, const TEntry*> old;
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
    const std::string_view english = defaults[e.Position - 1].str();
    TEntry x;
    x.Key = e.IniKey;
    x.Source = cp.ToUtf8(english);
    x.PascalFormat = !Engine::TextRules::Placeholders(english).empty();
    x.Note = std::string(areaOf[e.Position]) + ", property " + e.Property;
    // A value equal to the library's text is no translation yet: exported as untranslated, an
    // import leaves it as it is.
    const Inifiles::TIniLine* line = scan.ReadKey(IniSection, x.Key);
    if (line && line->Value.find('\0') != std::string::npos)
      throw EToolError("cannot export " + Quoted(path) + ": line " + std::to_string(line->Number) + ", key " + x.Key +
                           ": the text holds a NUL byte, which no PO or XLIFF file can hold; nothing written",
                       ExitProblems);
    // The tests for NUL and undefined bytes run before the merge below, so a bad byte in the INI
    // file stops the export even where `previous` would have replaced the value.
    if (line && line->Value != english) {
      const std::vector<std::size_t> undefined = cp.UndefinedBytes(line->Value);
      if (!undefined.empty())
        throw EToolError("cannot export " + Quoted(path) + ": line " + std::to_string(line->Number) + ", key " + x.Key +
                             ": byte " +
                             Engine::Errors::ByteText(static_cast<unsigned char>(line->Value[undefined.front()])) +
                             " is not defined in " + Engine::Errors::Shown(Sysutils::UpperCase(cp.Name())) +
                             " (give the file's code page with --codepage); nothing written",
                         ExitProblems);
      x.Target = cp.ToUtf8(line->Value);
    }
    if (const auto it = old.find(x.Key); it != old.end()) {
      const TEntry& o = *it->second;
      // A translation from `previous` wins over the INI value and brings its fuzzy flag along; an
      // empty one leaves the INI value in place.
      if (!o.Target.empty()) {
        x.Target = o.Target;
        x.Fuzzy = o.Fuzzy;
      }
      x.Comments = o.Comments;
      if (!x.Target.empty()) {
        // If the English changed from "Print" to "Print all", the entry becomes fuzzy and
        // remembers "Print". On the next export the sources are equal again but the entry is still
        // fuzzy, so the branch below carries "Print" on instead of losing it.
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
    for (const TEntry& e : previous->Entries) {
      // The insert both tests and records the key: it skips keys exported above as well as a
      // second entry of the same key within `previous`. What remains is no longer in the catalogue
      // and is kept as obsolete, so its translation is not lost.
      if (e.Key.empty() || !keys.insert(e.Key).second) continue;
      TEntry gone = e;
      gone.Obsolete = true;
      // The old line number refers to the file read earlier and means nothing in the new one.
      gone.Line = 0;
      out.Entries.push_back(std::move(gone));
    }
  }
  return out;
}

// `iniPath` matters to XLIFF only, which gets the file name without its directory: "lang/de.ini"
// is passed as "de.ini".
std::string WriteExchange(const TExchangeFile& file, TFormat format, const std::string& iniPath) {
  return format == TFormat::Po ? Engine::Po::WritePo(file)
                               : Engine::Xliff::WriteXliff(file, std::filesystem::path(iniPath).filename().string());
}

TExchangeFile ExportFile(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp,
                         const TExchangeFile* previous, bool requireSection) {
  // With `requireSection` false, a file without the section goes on to ExportEntries instead of
  // being refused.
  if (requireSection && !Inifiles::TIniLines(content).ReadSection(IniSection))
    throw EToolError("cannot export " + Quoted(path) + ": the file has no section [" + IniSection +
                         "], so the component reads no text of it (lumaro-ps3 check " + path + " tells why)",
                     ExitProblems);
  return ExportEntries(path, content, cp, previous);
}

// Call this once `out` holds its entries, since the revision date is kept only if their
// translations equal those of `previous`; otherwise `out` keeps the date it has. Language and code
// page are not copied.
void KeepHeader(TExchangeFile& out, const TExchangeFile& previous) {
  out.LastTranslator = previous.LastTranslator;
  out.LanguageTeam = previous.LanguageTeam;
  out.HeaderComments = previous.HeaderComments;
  out.OtherHeaderFields = previous.OtherHeaderFields;
  if (SameTranslations(out, previous)) out.RevisionDate = previous.RevisionDate;
}

TExchangeFile ReadExchange(std::string_view bytes, const std::string& path) {
  // Must come first: the test for '<' below looks at single bytes and does not fit text in a wide
  // encoding.
  if (Engine::Xliff::WideEncoding(bytes)) return Engine::Xliff::ReadXliff(bytes, path);
  // The format is told by content, not by file name. `start` is only a probe past a UTF-8 byte
  // order mark and blanks; the parsers get the untouched `bytes`. Whatever does not begin with
  // '<', an empty file included, goes to the PO reader.
  std::string_view start = bytes;
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  while (!start.empty() &&
         (start.front() == ' ' || start.front() == '\t' || start.front() == '\r' || start.front() == '\n'))
    start.remove_prefix(1);
  return start.starts_with("<") ? Engine::Xliff::ReadXliff(bytes, path) : Engine::Po::ReadPo(bytes, path);
}

// Works in two phases: the loop over the entries only collects texts and findings, and `document`
// is changed after it. An exception thrown for a bad text therefore leaves `document` as it was.
TImportResult ImportEntries(const TExchangeFile& in, const std::string& path, const std::string& codePage,
                            bool useFuzzy, Inifiles::TMemIniFile& document, TUntranslated untranslated) {
  const std::vector<System::AnsiString> defaults = Engine::Readable::DefaultTexts();
  std::unordered_map<std::string, const TCatalogueEntry*> catalogue;
  for (const TCatalogueEntry& e : CatalogueEntries()) catalogue.emplace(Sysutils::LowerCase(e.IniKey), &e);
  // Comes before the converter is made, so that a name with //TRANSLIT or //IGNORE is refused.
  // Without such options the converter reports a character the code page lacks instead of
  // replacing or dropping it.
  Engine::CodePage::RequireFileCodePage(codePage);
  Engine::CodePage::TConverter encode("UTF-8", codePage);
  const std::string failed = "cannot import " + Quoted(path) + ": ";

  TImportResult result;
  // An empty optional means the key stays as it is in `document`, which differs from writing an
  // empty text. This table is indexed by position - 1, the two below by position itself.
  std::vector<std::optional<std::string>> texts(Lumaroprintsys3::CatalogueSize);
  std::vector<std::size_t> firstLine(Lumaroprintsys3::CatalogueSize + 1, 0);
  std::vector<bool> seen(Lumaroprintsys3::CatalogueSize + 1, false);
  std::size_t suggestionsMade = 0;
  for (const TEntry& e : in.Entries) {
    if (e.Obsolete) continue;
    // A foreign entry has an empty Key, so this test must precede the one for a missing key, which
    // would report it as unknown-key.
    if (!e.ForeignKey.empty()) {
      result.Findings.push_back({e.Line,
                                 "",
                                 "other-section",
                                 "the entry names " + Engine::Check::EscapedText(e.ForeignKey) +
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
           (e.Key.empty() ? std::string("an entry") : "the entry for key " + Engine::Check::EscapedText(e.Key)) +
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
      // The comma expression counts each attempt, even one that finds nothing. Once MaxSuggestions
      // is reached, further unknown keys are reported without a suggestion.
      std::string suggestion =
          suggestionsMade < Engine::Check::MaxSuggestions ? (++suggestionsMade, Engine::Check::SuggestKey(e.Key)) : "";
      result.Findings.push_back({e.Line, e.Key, "unknown-key",
                                 "unknown key " + Engine::Check::EscapedText(e.Key) +
                                     (suggestion.empty() ? std::string(": the component does not read it")
                                                         : " (did you mean " + suggestion + "?)"),
                                 suggestion});
      continue;
    }
    const TCatalogueEntry& c = *it->second;
    // Lookup ignores case, so two spellings of one key reach the same position and count as
    // duplicates.
    if (seen[c.Position]) {
      result.Findings.push_back({e.Line,
                                 e.Key,
                                 "duplicate-key",
                                 "duplicate entry for key " + Engine::Check::EscapedText(e.Key) + ": the one on line " +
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
                                 "key " + Engine::Check::EscapedText(e.Key) + " differs from the catalogue key " +
                                     std::string(c.IniKey) + " only in letter case: imported as " +
                                     std::string(c.IniKey),
                                 {}});
    if (e.Target.empty()) {
      ++result.Untranslated;
      // The library's text is already in its final bytes and bypasses the encoder and the checks
      // below. In the other mode the key in `document` is left alone.
      if (untranslated == TUntranslated::LibraryText) texts[c.Position - 1] = defaults[c.Position - 1].str();
      continue;
    }
    if (e.Fuzzy && !useFuzzy) {
      ++result.Fuzzy;
      continue;
    }
    auto where = [&] { return "line " + std::to_string(e.Line) + ", key " + e.Key; };
    // The character holding byte `offset` of the well-formed UTF-8 before it, counted from 1.
    auto characterAt = [&](std::size_t offset) {
      // For "aé€" and offset 3 the loop steps over 1 and 2 bytes, so "€" is character 3.
      std::size_t character = 1;
      for (std::size_t i = 0; i < offset; i += Engine::CodePage::Utf8SequenceAt(e.Target, i)) ++character;
      return character;
    };
    // Checked before encoding, so that a failure of Run can be reported as a missing equivalent,
    // and so that characterAt and DescribeCharacter work on well-formed text.
    if (const std::size_t bad = Engine::CodePage::FirstInvalidUtf8(e.Target); bad != std::string::npos)
      throw EToolError(failed + where() + ": byte " +
                           Engine::Errors::ByteText(static_cast<unsigned char>(e.Target[bad])) + " (character " +
                           std::to_string(characterAt(bad)) + " of the text) is no valid UTF-8; nothing written",
                       ExitProblems);
    // Run appends to its output, so each entry needs a fresh string.
    std::string bytes;
    const Engine::CodePage::TConverter::TResult r = encode.Run(e.Target, bytes);
    if (!r.Ok) {
      const std::size_t at = characterAt(r.FailOffset);
      throw EToolError(failed + where() + ": " +
                           Engine::CodePage::DescribeCharacter(std::string_view(e.Target).substr(r.FailOffset)) +
                           " (character " + std::to_string(at) + " of the text) has no equivalent in " +
                           Sysutils::UpperCase(codePage) + "; nothing written",
                       ExitProblems);
    }
    bool formatFails = false;
    for (TFinding& f :
         Engine::Check::CompareWithDefault(e.Line, e.Key, e.Key, defaults[c.Position - 1].str(), bytes, false)) {
      // Only a placeholder finding keeps the text out; the others are reported and the text is
      // still imported.
      if (f.Kind == "placeholder") {
        formatFails = true;
        f.Message += "; not imported";
      }
      result.Findings.push_back(std::move(f));
    }
    if (!formatFails) texts[c.Position - 1] = std::move(bytes);
  }
  // These were set aside by the reader and never passed through the loop above. A FirstLine of 0
  // means unknown, so the message then names no line.
  for (const TDuplicate& d : in.Duplicates)
    result.Findings.push_back({d.Line,
                               d.Key,
                               "duplicate-key",
                               "duplicate entry for key " + Engine::Check::EscapedText(d.Key) +
                                   (d.FirstLine ? ": the one on line " + std::to_string(d.FirstLine) + " is imported"
                                                : std::string(": the first is imported")) +
                                   ", this one ignored",
                               {}});
  std::stable_sort(result.Findings.begin(), result.Findings.end(),
                   [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });

  const std::string_view section = IniSection;
  std::size_t written = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const std::optional<std::string>& text = texts[e.Position - 1];
    if (!text) continue;
    document.WriteString(section, e.IniKey, *text);
    ++written;
  }
  // In LibraryText mode each untranslated entry filled a slot of its own, so 5 translations and 2
  // untranslated entries give 7 writes and a result of 5. In the other mode nothing was written
  // for them and nothing is subtracted.
  result.Written = written - (untranslated == TUntranslated::LibraryText ? result.Untranslated : 0);
  return result;
}

}  // namespace Engine::Exchange
