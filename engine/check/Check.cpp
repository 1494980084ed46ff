/*
 * Checks one translation file against the library's catalogue of texts and renders the result as
 * text or JSON. CheckTranslation builds a TChecker for a single run: the file is split into lines,
 * the catalogue keys are counted and compared with the default texts, then passes over the lines
 * look for structural slips and signs of a wrong code page. The passes share the scan, the header
 * of the section being read and one report, to which they append findings; a final stable sort
 * puts these in line order. The comparison, key suggestion and finding format also stand as free
 * functions outside the class.
 */
#include "engine/check/Check.h"

#include "IniLines.h"
#include "engine/check/Accelerators.h"
#include "engine/check/TextRules.h"
#include "engine/support/Errors.h"
#include "engine/support/Json.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace Engine::Check {

using Engine::CodePage::TCodePage;
using Inifiles::TIniLine;
using Inifiles::TIniLineKind;
using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::IniSection;
using Lumaroprintsys3::TCatalogueEntry;

// Cuts before escaping, so an escape sequence is not split and the limit counts characters of the
// source, not of the output. The loop stops at the first byte of character limit + 1: with limit
// 2, "aéb" (4 bytes) stops at index 3 and gives "aé...". A limit of npos cuts nothing.
std::string EscapedText(std::string_view utf8, std::size_t limit) {
  std::size_t cut = 0;
  for (std::size_t points = 0; cut < utf8.size(); ++cut)
    if (!Engine::CodePage::IsUtf8Continuation(utf8[cut]) && ++points > limit) break;
  std::string out = Engine::Errors::Shown(utf8.substr(0, cut));
  if (cut < utf8.size()) out += "...";
  return out;
}

namespace {

constexpr std::size_t ShownLength = 60;  // code points of a text quoted in a message

// `bytes` in UTF-8 for a message: control characters escaped, texts longer than `limit` code
// points cut.
std::string Escaped(const TCodePage& cp, std::string_view bytes, std::size_t limit) {
  return EscapedText(cp.ToUtf8(bytes), limit);
}

// A text quoted in a message.
std::string Show(const TCodePage& cp, std::string_view bytes) { return "\"" + Escaped(cp, bytes, ShownLength) + "\""; }

// See the header: a line reads as UTF-8 only when all its bytes beyond ASCII do.
bool ReadsAsUtf8(std::string_view t) noexcept {
  // Stays false for pure ASCII, which reads the same in either encoding and so is no evidence of
  // UTF-8.
  bool beyondAscii = false;
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t n = Engine::CodePage::Utf8SequenceAt(t, i);
    if (n == 0) return false;
    // U+0080..U+009F, C2 80..C2 9F: what a lead byte C2 of an 8-bit text makes of the next.
    if (n == 2 && static_cast<unsigned char>(t[i]) == 0xC2 && static_cast<unsigned char>(t[i + 1]) < 0xA0) return false;
    beyondAscii = beyondAscii || n > 1;
    i += n;
  }
  return beyondAscii;
}

// The cast matters: where char is signed, a byte such as 0xE9 is negative and would not compare as
// 0x80 or more.
bool HasByteBeyondAscii(std::string_view t) noexcept {
  return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A few stray bytes beyond ASCII side by side are no sign of a double-byte code page; this many
// are at least eight of its characters.
constexpr std::size_t MinPairedBytes = 16;

// The host's double-byte code pages the lines (those with bytes beyond ASCII) read as, see the header.
std::vector<std::string> DoubleByteReadings(const std::vector<std::string_view>& lines) {
  // A byte beyond ASCII counts as paired when a direct neighbour on the same line is beyond ASCII
  // too. The two in "été" (8-bit) stand alone and give 2 beyond, 0 paired, while a run of four
  // gives 4 and 4.
  std::size_t beyond = 0, paired = 0;
  for (std::string_view t : lines)
    for (std::size_t i = 0; i < t.size(); ++i) {
      const auto high = [&](std::size_t j) { return static_cast<unsigned char>(t[j]) >= 0x80; };
      if (!high(i)) continue;
      ++beyond;
      if ((i > 0 && high(i - 1)) || (i + 1 < t.size() && high(i + 1))) ++paired;
    }
  std::vector<std::string> readings;
  // More than half must be paired, and at least MinPairedBytes of them: 40 beyond with 20 paired
  // is rejected by the first test, 12 beyond with 12 paired by the second. An empty `lines` ends
  // here as well, so all_of below does not accept it vacuously.
  if (2 * paired <= beyond || paired < MinPairedBytes) return readings;
  for (const char* name : {"CP932", "CP936"}) {
    // One undefined byte on any of the lines rules the page out. Both pages can pass, and the
    // caller then offers both.
    const TCodePage page(name);
    if (std::all_of(lines.begin(), lines.end(), [&](std::string_view t) { return page.UndefinedBytes(t).empty(); }))
      readings.emplace_back(name);
  }
  return readings;
}

// How white space at one end of a text is shown: `" "`, or "none".
std::string ShowSpace(std::string_view space) {
  if (space.empty()) return "none";
  return "\"" + Engine::Errors::Shown(space) + "\"";
}

std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

// Returns zero or more findings for one text, so a translation can be reported for its
// accelerator, placeholders and white space at once. `keyUtf8` goes into the finding as data,
// while `key` is the form already escaped for messages. `plain` says that the value was written
// without quoting that changed it.
std::vector<TFinding> CompareWithDefault(std::size_t lineNumber, const std::string& keyUtf8, const std::string& key,
                                         std::string_view def, std::string_view value, bool plain) {
  std::vector<TFinding> out;
  auto add = [&](std::string kind, std::string message) {
    out.push_back({lineNumber, keyUtf8, std::move(kind), std::move(message), {}});
  };
  const std::size_t accDefault = Engine::TextRules::AcceleratorCount(def);
  const std::size_t accValue = Engine::TextRules::AcceleratorCount(value);
  if (accDefault != accValue)
    add("accelerator", key + ": accelerator marks '&' differ: " + std::to_string(accDefault) + " in the default, " +
                           std::to_string(accValue) + " in the translation (\"&&\" is a literal ampersand)");
  if (!Engine::TextRules::SamePlaceholders(def, value))
    add("placeholder", key + ": placeholders differ: the default has " + Engine::TextRules::PlaceholderList(def) +
                           ", the translation " + Engine::TextRules::PlaceholderList(value));
  // A lone '%' matters where the default has placeholders, since that text gets formatted. The
  // default's own strays are tolerated: with one in the default, one in the translation passes and
  // two are reported, naming the position of the first, counted from 1.
  const std::vector<std::size_t> strays = Engine::TextRules::StrayPercents(value);
  if (!Engine::TextRules::Placeholders(def).empty() && strays.size() > Engine::TextRules::StrayPercents(def).size())
    add("placeholder", key + ": a '%' that starts no placeholder, at character " + std::to_string(strays.front() + 1) +
                           " of the text: the text is formatted, so a percent sign is written %%");
  auto compareEnd = [&](std::string_view ofDefault, std::string_view ofValue, std::string_view end) {
    if (ofDefault == ofValue) return;
    std::string message = key + ": white space at the " + std::string(end) + " differs: " + ShowSpace(ofDefault) +
                          " in the default, " + ShowSpace(ofValue) + " in the translation";
    // The hint is for a translator who may have typed the blanks and lost them because the value
    // was unquoted; it has no use where the default has no blanks at that end.
    if (!ofDefault.empty() && plain)
      message += " (blanks around a value are dropped unless it is written in double quotes)";
    add("whitespace", std::move(message));
  };
  compareEnd(Engine::TextRules::LeadingSpace(def), Engine::TextRules::LeadingSpace(value), "start");
  compareEnd(Engine::TextRules::TrailingSpace(def), Engine::TextRules::TrailingSpace(value), "end");
  return out;
}

// Returns the catalogue key with the smallest edit distance within the limit, or an empty string.
// The comparison is strict, so on a tie the earlier catalogue entry wins.
std::string SuggestKey(std::string_view key) {
  // One more than the limit, so that a distance equal to the limit still counts as better. With a
  // limit of 2, best starts at 3 and a key differing by 3 in length is skipped unmeasured.
  std::size_t best = Engine::TextRules::SuggestionLimit(key) + 1;
  std::string bestKey;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const std::size_t length = e.IniKey.size();
    // The difference in length is a lower bound of the distance.
    if ((key.size() > length ? key.size() - length : length - key.size()) >= best) continue;
    // `best - 1` cannot wrap: once best is 0, the length test above skips every remaining entry.
    // The bound is the largest distance that would still be an improvement.
    const std::size_t d = Engine::TextRules::EditDistance(key, e.IniKey, best - 1);
    if (d < best) {
      best = d;
      bestKey = e.IniKey;
    }
  }
  return bestKey;
}

std::string FormatFinding(std::string_view path, const TFinding& f) {
  return Engine::Errors::Shown(path) + (f.Line ? ":" + std::to_string(f.Line) : std::string()) + ": " + f.Message +
         "\n";
}

namespace {

// Serves one Run: Finish moves the report out, and the counting pass appends to FShown without
// clearing it. The content, code page and defaults are held by view or reference, so the caller
// must keep them alive meanwhile.
class TChecker {
 public:
  TChecker(std::string_view path, std::string_view content, const TCodePage& cp,
           std::span<const System::AnsiString> defaults)
      : FContent(content),
        FCp(cp),
        FDefaults(defaults),
        FHint(" --to " + Engine::Errors::Shown(Sysutils::UpperCase(cp.Name()))) {
    FReport.Path = std::string(path);
    FReport.CodePage = Engine::Errors::Shown(Sysutils::UpperCase(cp.Name()));
    // Keyed by lower case, because keys are matched without regard to letter case; the entry keeps
    // the catalogue's spelling for the case-mismatch finding.
    for (const TCatalogueEntry& e : CatalogueEntries()) FCatalogue.emplace(Sysutils::LowerCase(e.IniKey), &e);
  }

  TCheckReport Run() {
    // Must come before RefuseBinary: UTF-16 text is full of NUL bytes and would be refused as
    // binary. With no scan, the count below reports every catalogue text as missing.
    if (Utf16Content()) {
      CountTexts(nullptr);
      return Finish();
    }
    RefuseBinary();
    // FHeader and the texts in FShown point into this scan, so the passes that use them must
    // finish inside Run.
    const Inifiles::TIniLines scan(FContent);
    FBom = FContent.starts_with("\xEF\xBB\xBF");
    FHeader = scan.ReadSection(IniSection);
    // Has to precede Conflicts, which reads the FShown entries filled here.
    CountTexts(&scan);
    WalkLines(scan);
    CheckEncoding(scan);
    for (TFinding& f : Engine::Accelerators::Conflicts(FShown, FCp)) FReport.Findings.push_back(std::move(f));
    if (FBom)
      ReportBom(scan);
    else if (!FHeader)
      Add(0, "", "missing-section",
          std::string("the file has no section [") + IniSection + "]: the component reads no text of it");
    return Finish();
  }

 private:
  void Add(std::size_t line, std::string_view keyBytes, std::string kind, std::string message,
           std::string suggestion = {}) {
    FReport.Findings.push_back({line, keyBytes.empty() ? std::string() : FCp.ToUtf8(keyBytes), std::move(kind),
                                std::move(message), std::move(suggestion)});
  }

  // Not shortened, unlike quoted texts, so that the key can be searched for in the file.
  std::string KeyText(std::string_view keyBytes) const { return Escaped(FCp, keyBytes, std::string::npos); }

  TCheckReport Finish() {
    std::stable_sort(FReport.Findings.begin(), FReport.Findings.end(),
                     [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
    return std::move(FReport);
  }

  bool Utf16Content() {
    const std::string_view c = FContent;
    std::string which;
    if (c.starts_with("\xFF\xFE"))
      which = "little-endian, with a byte-order mark";
    else if (c.starts_with("\xFE\xFF"))
      which = "big-endian, with a byte-order mark";
    else if (c.size() >= 2 && c.size() % 2 == 0) {
      // Mostly ASCII text in UTF-16 without a mark: the high byte of nearly every character is NUL.
      std::size_t even = 0, odd = 0;
      // In UTF-16 the letter 'A' is 41 00 little-endian and 00 41 big-endian, so NULs at odd
      // offsets alone point to the former and at even offsets alone to the latter.
      for (std::size_t i = 0; i < c.size(); ++i)
        if (c[i] == '\0') ++(i % 2 ? odd : even);
      // At least half of the characters must have a NUL high byte: 100 bytes are 50 characters and
      // need 25 NULs. NULs at both parities match neither case and leave the file to RefuseBinary.
      if (even == 0 && odd * 4 >= c.size())
        which = "little-endian";
      else if (odd == 0 && even * 4 >= c.size())
        which = "big-endian";
    }
    if (which.empty()) return false;
    // With a mark, plain "UTF-16" is named, as the mark itself tells the byte order; without one,
    // the order found above has to be spelled out.
    const std::string from = c.starts_with("\xFF\xFE") || c.starts_with("\xFE\xFF") ? "UTF-16"
                             : which == "little-endian"                             ? "UTF-16LE"
                                                                                    : "UTF-16BE";
    Add(0, "", "utf16",
        "the file is UTF-16 (" + which +
            "), but the component reads 8-bit text, so no text of this file is read: "
            "it must be converted, e.g. with lumaro-ps3 convert --from " +
            from + FHint);
    return true;
  }

  // Throws instead of adding a finding, so a binary file yields no report.
  void RefuseBinary() const {
    const std::size_t nul = FContent.find('\0');
    if (nul == std::string_view::npos) return;
    std::size_t line = 1, lineStart = 0;
    for (std::size_t i = 0; i < nul; ++i) {
      if (FContent[i] == '\n' || (FContent[i] == '\r' && (i + 1 >= FContent.size() || FContent[i + 1] != '\n'))) {
        ++line;
        lineStart = i + 1;
      }
    }
    throw Engine::Errors::EToolError("cannot check " + Engine::Errors::Quoted(FReport.Path) +
                                         ": not a text file (a NUL byte on line " + std::to_string(line) + ", column " +
                                         std::to_string(nul - lineStart + 1) + ")",
                                     Engine::Errors::ExitUsage);
  }

  // Visits the catalogue, not the file, so each text is counted exactly once however often its key
  // is repeated. A null `scan` means that the component can read nothing of the file.
  void CountTexts(const Inifiles::TIniLines* scan) {
    FReport.Areas.clear();
    // States starts as Missing throughout; the Equal and Translated branches below are the ones
    // that change it.
    FReport.States.assign(CatalogueEntries().size(), TTextState::Missing);
    for (const auto& area : CatalogueAreas()) FReport.Areas.push_back({&area, {}});
    // Moves forward only, so the entries and the areas must both be in ascending position order,
    // with the last area reaching the last entry.
    std::size_t areaIndex = 0;
    for (const TCatalogueEntry& e : CatalogueEntries()) {
      while (e.Position > FReport.Areas[areaIndex].Area->Last) ++areaIndex;
      TCounts& area = FReport.Areas[areaIndex].Counts;
      ++area.Texts;
      ++FReport.Total.Texts;
      const TIniLine* line = scan ? scan->ReadKey(IniSection, e.IniKey) : nullptr;
      const std::string_view defaultText = FDefaults[e.Position - 1];
      // Done ahead of the comparison and whatever its outcome, because a badly quoted value is
      // worth reporting even when it happens to equal the default.
      if (line) CheckQuoting(*line, defaultText);
      // One element per entry in catalogue order, which is what lets Conflicts take index i as
      // position i + 1. An empty value is shown as empty but not marked as translated.
      FShown.push_back({line ? std::string_view(line->Value) : defaultText, defaultText, line ? line->Number : 0,
                        line && !line->Value.empty() && line->Value != defaultText});
      if (!line) {
        ++area.Missing;
        ++FReport.Total.Missing;
        FReport.MissingKeys.push_back(e.IniKey);
      } else if (line->Value == defaultText) {
        // Equality is tested before emptiness, so an empty value for a default that is itself
        // empty counts as equal and is not reported.
        FReport.States[e.Position - 1] = TTextState::Equal;
        ++area.Equal;
        ++FReport.Total.Equal;
        // The catalogue's spelling of the key is stored, not the line's, so the list stays valid
        // after the scan is gone.
        FReport.EqualKeys.push_back(e.IniKey);
      } else if (line->Value.empty()) {
        ++area.Empty;
        ++FReport.Total.Empty;
        FReport.EmptyKeys.push_back(e.IniKey);
        Add(line->Number, line->Name, "empty",
            KeyText(line->Name) + ": the text is empty, so the library shows nothing where its own text is " +
                Show(FCp, defaultText) + ": translate it, or remove the line to keep the library's text");
      } else {
        FReport.States[e.Position - 1] = TTextState::Translated;
        ++area.Translated;
        ++FReport.Total.Translated;
        CompareWithDefault(*line, defaultText);
      }
    }
  }

  // Slips in how a value is written, which the component reads literally.
  void CheckQuoting(const TIniLine& line, std::string_view def) {
    const std::string_view raw = line.RawValue;
    // Equal raw and read values mean that quoting changed nothing, so a backslash in the value
    // stands for itself.
    const bool plain = raw == line.Value;
    const auto unclosed = [](std::string_view t) { return t.starts_with('"') && t.find('"', 1) == t.npos; };
    // The inch mark's text is a lone double quote, and so may its translation be.
    if (unclosed(raw) && !unclosed(def)) {
      Add(line.Number, line.Name, "unclosed-quote",
          KeyText(line.Name) +
              ": the value opens a double quote it never closes, so the quote and any escapes in it are read as "
              "they stand: end the value with '\"'");
      // An unclosed value is also plain, so without this return a `\n` in it would be reported a
      // second time as a literal escape, for the same cause.
      return;
    }
    // Where the default has no line break, a backslash before n or r is more likely meant
    // literally, as in C:\new, and is let pass.
    const bool breaks = def.find_first_of("\r\n") != std::string_view::npos;
    if (plain && breaks && (raw.find("\\n") != std::string_view::npos || raw.find("\\r") != std::string_view::npos))
      Add(line.Number, line.Name, "literal-escape",
          KeyText(line.Name) +
              ": \\n and \\r mean a line break only in a value written in double quotes; here they are read as a "
              "backslash and a letter: write the value as \"...\"");
  }

  void CompareWithDefault(const TIniLine& line, std::string_view def) {
    // The qualification is needed: inside the class the plain name finds the member, which hides
    // the free function.
    for (TFinding& f : Engine::Check::CompareWithDefault(line.Number, FCp.ToUtf8(line.Name), KeyText(line.Name), def,
                                                         line.Value, line.RawValue == line.Value))
      FReport.Findings.push_back(std::move(f));
  }

  const TCatalogueEntry* CatalogueKey(std::string_view key) const {
    const auto it = FCatalogue.find(Sysutils::LowerCase(key));
    return it == FCatalogue.end() ? nullptr : it->second;
  }

  // The nearest catalogue key within the suggestion limit for the first MaxSuggestions unknown
  // keys, else empty.
  std::string Suggest(std::string_view key) {
    // Each search goes over the whole catalogue, so a file full of foreign keys would be slow.
    // Attempts count against the cap even when they find nothing.
    if (FSuggestionsMade == MaxSuggestions) return {};
    ++FSuggestionsMade;
    return SuggestKey(key);
  }

  void WalkLines(const Inifiles::TIniLines& scan) {
    // Catalogue keys the component does not read, by the header they follow (0: none).
    std::map<std::size_t, std::vector<const TIniLine*>> elsewhere;
    std::unordered_map<std::string, const TIniLine*> seen;  // keys of the section read
    // Section numbers start at 1, and 0 is also what lines before the first header carry. With no
    // header found, readIndex is 0 and would match those lines, hence the separate test for 0
    // below.
    const std::size_t readIndex = FHeader ? FHeader->Section : 0;
    for (const TIniLine& line : scan.Lines()) {
      switch (line.Kind) {
        case TIniLineKind::Blank:
        case TIniLineKind::Comment:
          break;
        case TIniLineKind::Other:
          if (!(FBom && line.Number == 1))
            Add(line.Number, "", "malformed-line",
                "this line is neither a section header, a key line, a comment nor blank: " + Show(FCp, line.Text));
          break;
        case TIniLineKind::Section:
          if (Sysutils::LowerCase(line.Name) != Sysutils::LowerCase(IniSection)) break;
          // Compared by address, so FHeader must come from the same scan. The message below uses
          // FHeader untested: it relies on ReadSection finding the first header of this name
          // whatever its letter case.
          if (&line != FHeader) {
            Add(line.Number, "", "duplicate-section",
                std::string("section [") + IniSection + "] again (first on line " + std::to_string(FHeader->Number) +
                    "): the component reads only the first, so no key line of this one is read");
          } else if (line.Name != IniSection) {
            Add(line.Number, "", "case-mismatch",
                "section [" + KeyText(line.Name) + "] differs from [" + IniSection +
                    "] only in letter case: this component reads it, other tools may not");
          }
          break;
        case TIniLineKind::Key: {
          const TCatalogueEntry* entry = CatalogueKey(line.Name);
          // Catalogue keys here are collected to give one finding per section. Other keys under
          // some other header belong to someone else and pass in silence; before the first header
          // they are reported one by one.
          if (line.Section != readIndex || readIndex == 0) {
            if (entry)
              elsewhere[line.Section].push_back(&line);
            else if (line.Section == 0 && !FBom)
              Add(line.Number, line.Name, "outside-section",
                  "key " + KeyText(line.Name) + " comes before the first section header: it is not read");
            break;
          }
          // Handled before `seen`, so that several lines without a key are not called duplicates
          // of one another.
          if (line.Name.empty()) {
            Add(line.Number, "", "empty-key", "a key line without a key: " + Show(FCp, line.Text));
            break;
          }
          const auto [it, first] = seen.try_emplace(Sysutils::LowerCase(line.Name), &line);
          if (!first) {
            Add(line.Number, line.Name, "duplicate-key",
                "duplicate key " + KeyText(line.Name) + ": the component reads the first, on line " +
                    std::to_string(it->second->Number) + ", and ignores this one");
          }
          if (!entry) {
            // A repeated unknown key gets the duplicate finding alone, and uses up no further
            // suggestion. A repeated catalogue key goes on to the letter case test.
            if (!first) break;
            std::string suggestion = Suggest(line.Name);
            Add(line.Number, line.Name, "unknown-key",
                "unknown key " + KeyText(line.Name) +
                    (suggestion.empty() ? std::string(": the component does not read it")
                                        : " (did you mean " + suggestion + "?)"),
                suggestion);
          } else if (line.Name != entry->IniKey) {
            Add(line.Number, line.Name, "case-mismatch",
                "key " + KeyText(line.Name) + " differs from the catalogue key " + std::string(entry->IniKey) +
                    " only in letter case: this component reads it, other tools may not");
          }
          break;
        }
      }
    }
    const std::vector<const TIniLine*>& headers = scan.Headers();
    // The map is ordered by section number, so these follow the file's order. A list is created by
    // its first push_back, so front() exists.
    for (const auto& [section, lines] : elsewhere) {
      if (section == 0 && FBom) continue;  // the byte-order mark finding explains these
      const TIniLine& first = *lines.front();
      // The first key is named and the rest are counted: for three keys the text reads "... and 2
      // more catalogue keys are".
      const std::string others =
          lines.size() == 1 ? std::string(" is")
                            : " and " + Plural(lines.size() - 1, "more catalogue key", "more catalogue keys") + " are";
      std::string where;
      if (section == 0)
        where = "before the first section header";
      else if (headers[section - 1] != FHeader &&
               Sysutils::LowerCase(headers[section - 1]->Name) == Sysutils::LowerCase(IniSection))
        where = "in the repeated section [" + KeyText(headers[section - 1]->Name) + "] of line " +
                std::to_string(headers[section - 1]->Number);
      else
        where = "in section [" + KeyText(headers[section - 1]->Name) + "]";
      Add(first.Number, first.Name, "misplaced-keys",
          KeyText(first.Name) + others + " " + where + ": the component reads texts only from [" + IniSection + "]");
    }
  }

  void CheckEncoding(const Inifiles::TIniLines& scan) {
    // Guessing at another encoding makes sense for single-byte pages alone, where nearly any bytes
    // decode to something. Undefined bytes are reported for every code page.
    const bool eightBit = !FCp.IsUtf8() && FCp.IsSingleByte();
    const TIniLine* firstUtf8 = nullptr;
    const TIniLine* firstBeyond = nullptr;
    std::size_t utf8Lines = 0;
    bool undefinedBytes = false;
    std::vector<std::string_view> beyond;  // the texts of the lines with bytes beyond ASCII
    for (const TIniLine& line : scan.Lines()) {
      std::string_view text = line.Text;
      std::size_t skipped = 0;
      // The mark is no part of the text, so it is left out of the tests but added back to the
      // column: index 4 of the rest is column 4 + 3 + 1 = 8.
      if (FBom && line.Number == 1) {
        text.remove_prefix(3);
        skipped = 3;
      }
      const std::string_view key = line.Kind == TIniLineKind::Key ? line.Name : std::string_view();
      const std::string prefix = key.empty() ? std::string() : KeyText(key) + ": ";
      const std::vector<std::size_t> undefined = FCp.UndefinedBytes(text);
      if (!undefined.empty()) {
        undefinedBytes = true;
        std::string message = prefix + "byte " +
                              Engine::Errors::ByteText(static_cast<unsigned char>(text[undefined.front()])) +
                              " (column " + std::to_string(undefined.front() + skipped + 1) + ") is " +
                              (FCp.IsUtf8() ? std::string("not valid UTF-8") : "not defined in " + FReport.CodePage);
        // One finding per line, located at its first bad byte, keeps a file in the wrong code page
        // from flooding the report.
        if (undefined.size() > 1) message += " (and " + std::to_string(undefined.size() - 1) + " more on this line)";
        Add(line.Number, key, "undefined-byte", std::move(message));
      }
      // For other code pages `beyond` stays empty and both line pointers stay null; the conditions
      // below then hold neither guess to be true, so neither pointer is followed.
      if (!eightBit || !HasByteBeyondAscii(text)) continue;
      if (!firstBeyond) firstBeyond = &line;
      beyond.push_back(text);
      if (ReadsAsUtf8(text)) {
        if (!firstUtf8) firstUtf8 = &line;
        ++utf8Lines;
      }
    }
    // A file of which every such line reads as UTF-8 is UTF-8, whatever else it might be.
    const std::vector<std::string> doubleByte = (firstUtf8 || undefinedBytes) && utf8Lines < beyond.size()
                                                    ? DoubleByteReadings(beyond)
                                                    : std::vector<std::string>();
    // Decodes the line in the assumed code page on purpose: the garbled result lets the reader
    // recognise the mistake. For a key line the raw value is shown, without the key.
    const auto shownLine = [&](const TIniLine& l) {
      const std::string_view key = l.Kind == TIniLineKind::Key ? l.Name : std::string_view();
      return Show(FCp, key.empty() ? l.Text : std::string_view(l.RawValue)) + " in " + FReport.CodePage;
    };
    const auto more = [&](std::size_t lines) {
      return lines > 1 ? " (and " + Plural(lines - 1, "more line", "more lines") + " like it)" : std::string();
    };
    const auto keyOf = [](const TIniLine& l) { return l.Kind == TIniLineKind::Key ? l.Name : std::string_view(); };
    // Takes precedence over UTF-8, because a few double-byte lines can happen to be valid UTF-8. A
    // reading needs paired bytes, so firstBeyond is set here.
    if (!doubleByte.empty()) {
      std::string message = "looks like a double-byte code page: " + shownLine(*firstBeyond) + more(beyond.size()) +
                            ": give the file's code page, e.g. --codepage " + doubleByte.front();
      for (std::size_t i = 1; i < doubleByte.size(); ++i) message += " or --codepage " + doubleByte[i];
      Add(firstBeyond->Number, keyOf(*firstBeyond), "double-byte", std::move(message));
    } else if (firstUtf8) {
      std::string message = "looks like UTF-8: " + shownLine(*firstUtf8) + more(utf8Lines);
      message += ": convert with lumaro-ps3 convert --from UTF-8" + FHint;
      Add(firstUtf8->Number, keyOf(*firstUtf8), "utf8", std::move(message));
    }
  }

  void ReportBom(const Inifiles::TIniLines& scan) {
    const std::vector<Inifiles::TIniLine> first = Inifiles::ReadIniLines(scan.Lines().front().Text.substr(3));
    const bool header = !first.empty() && first.front().Kind == TIniLineKind::Section &&
                        Sysutils::LowerCase(first.front().Name) == Sysutils::LowerCase(IniSection);
    std::string message = "the file starts with a UTF-8 byte-order mark: ";
    if (header) {
      message += "the section header on line 1 is not recognised, so ";
      // FHeader is set here when the section occurs again further down: the component then reads
      // from there, and what stands above it is lost.
      message += FHeader ? "the texts before line " + std::to_string(FHeader->Number) + " are not read"
                         : std::string("no text of this file is read");
    } else {
      message += "the component reads it as part of line 1";
    }
    message += "; remove it, e.g. with lumaro-ps3 convert --from UTF-8" + FHint;
    Add(0, "", "bom", std::move(message));
  }

  std::string_view FContent;
  const TCodePage& FCp;
  std::span<const System::AnsiString> FDefaults;
  std::vector<Engine::Accelerators::TShownText> FShown;  // by catalogue position - 1
  std::string FHint;                                     // " --to CP" for conversion hints
  // Lower-case key to its entry.
  std::unordered_map<std::string, const TCatalogueEntry*> FCatalogue;
  bool FBom = false;
  const TIniLine* FHeader = nullptr;
  // Searches made, successful or not.
  std::size_t FSuggestionsMade = 0;
  TCheckReport FReport;
};

// A number wider than the column is written in full. The comparison also keeps the unsigned
// subtraction from wrapping: width 5 and 42 give three blanks, then 42.
std::string Right(std::size_t n, std::size_t width) {
  std::string s = std::to_string(n);
  return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

// Writes members into an object the caller has opened, so the total and the areas have the same
// count fields.
void JsonCounts(Engine::Json::TJsonWriter& w, const TCounts& c) {
  w.Key("texts");
  w.Number(c.Texts);
  w.Key("translated");
  w.Number(c.Translated);
  w.Key("missing");
  w.Number(c.Missing);
  w.Key("equal");
  w.Number(c.Equal);
  w.Key("empty");
  w.Number(c.Empty);
}

void JsonKeys(Engine::Json::TJsonWriter& w, std::string_view name, const std::vector<std::string_view>& keys) {
  w.Key(name);
  w.BeginArray();
  for (const std::string_view key : keys) w.String(key);
  w.EndArray();
}

}  // namespace

// Throws EToolError for a file with NUL bytes that is not taken for UTF-16. `defaults` needs an
// element for every catalogue position, in that order and in the code page of the file.
TCheckReport CheckTranslation(std::string_view path, std::string_view content, const TCodePage& codePage,
                              std::span<const System::AnsiString> defaults) {
  return TChecker(path, content, codePage, defaults).Run();
}

std::string FormatText(const TCheckReport& r, bool quiet) {
  std::string out;
  // Quiet output is the findings alone, so a file without problems gives an empty string.
  if (quiet) {
    for (const TFinding& f : r.Findings) out += FormatFinding(r.Path, f);
    return out;
  }
  const std::string path = Engine::Errors::Shown(r.Path);
  out = path + ": " + Plural(r.Total.Texts, "text", "texts") + ": " + std::to_string(r.Total.Translated) +
        " translated, " + std::to_string(r.Total.Missing) + " missing, " + std::to_string(r.Total.Equal) +
        " left equal to the default" + (r.Total.Empty ? ", " + std::to_string(r.Total.Empty) + " empty" : "") + "\n";
  // The widths passed to Right below are the lengths of these headings (5, 10, 7, 5, 5), with two
  // blanks between columns; change them together.
  out += "  Texts  Translated  Missing  Equal  Empty  Area\n";
  for (const TAreaCounts& a : r.Areas)
    out += "  " + Right(a.Counts.Texts, 5) + "  " + Right(a.Counts.Translated, 10) + "  " + Right(a.Counts.Missing, 7) +
           "  " + Right(a.Counts.Equal, 5) + "  " + Right(a.Counts.Empty, 5) + "  " + a.Area->Heading + "\n";
  for (const TFinding& f : r.Findings) out += FormatFinding(r.Path, f);
  out += path + ": " +
         (r.Findings.empty() ? std::string("no problems") : Plural(r.Findings.size(), "problem", "problems")) + "\n";
  return out;
}

std::string FormatJson(const TCheckReport& r) {
  Engine::Json::TJsonWriter w;
  w.BeginObject();
  w.Key("file");
  // The path is escaped here since the report keeps it as given, whereas CodePage was already
  // escaped when the report was set up.
  w.String(Engine::Errors::Shown(r.Path));
  w.Key("codepage");
  w.String(r.CodePage);
  w.Key("total");
  w.BeginObject();
  JsonCounts(w, r.Total);
  w.EndObject();
  w.Key("areas");
  w.BeginArray();
  for (const TAreaCounts& a : r.Areas) {
    w.BeginObject();
    w.Key("heading");
    w.String(a.Area->Heading);
    w.Key("first");
    w.Number(a.Area->First);
    w.Key("last");
    w.Number(a.Area->Last);
    JsonCounts(w, a.Counts);
    w.EndObject();
  }
  w.EndArray();
  w.Key("keys");
  w.BeginObject();
  JsonKeys(w, "missing", r.MissingKeys);
  JsonKeys(w, "equal", r.EqualKeys);
  JsonKeys(w, "empty", r.EmptyKeys);
  w.EndObject();
  w.Key("problems");
  w.BeginArray();
  for (const TFinding& f : r.Findings) {
    w.BeginObject();
    w.Key("line");
    if (f.Line)
      w.Number(f.Line);
    else
      w.Null();
    w.Key("key");
    if (f.Key.empty())
      w.Null();
    else
      w.String(f.Key);
    w.Key("kind");
    w.String(f.Kind);
    w.Key("message");
    w.String(f.Message);
    // Present for every unknown key, null when nothing was near enough or the cap on searches was
    // reached; other kinds lack the member altogether.
    if (f.Kind == "unknown-key") {
      w.Key("suggestion");
      if (f.Suggestion.empty())
        w.Null();
      else
        w.String(f.Suggestion);
    }
    if (f.Kind == Engine::Accelerators::ConflictKind) {
      w.Key("other_key");
      w.String(f.OtherKey);
    }
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return w.Text();
}

}  // namespace Engine::Check
