// `lumaro-ps3 check` over arbitrary bytes, through the tool's own library (Engine::Check), in one of
// three code pages chosen by the input's length. Checked on every input:
//   - the only failure is EToolError with exit status 2 (a NUL byte, no text file);
//   - the JSON report is well-formed JSON and both reports are valid UTF-8;
//   - every finding names a line of the file (or 0) and the counts add up;
//   - the RTL's line view (IniLines.h) behind the findings reads each section and key as TMemIniFile
//     does.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "ValidUtf8.h"
#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"
#include "engine/support/Errors.h"

namespace {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;

using LumaroTest::ValidUtf8;

// A strict JSON reader that only says whether the whole text is one JSON value.
class TJsonValidator {
 public:
  explicit TJsonValidator(std::string_view text) : FText(text) {}
  // The readers below start at FAt, move it past what they accept and return false at the first
  // error, which fails the whole text. Bytes left over after the value fail too, so "{} x" is
  // refused.
  bool Valid() {
    Space();
    if (!Value(0)) return false;
    Space();
    return FAt == FText.size();
  }

 private:
  bool Value(int depth) {
    // The end check must come before the switch indexes the text. The depth limit bounds the
    // recursion: a value inside more than 64 containers is refused.
    if (depth > 64 || FAt >= FText.size()) return false;
    switch (FText[FAt]) {
      case '{':
        return Composite(depth, '}', true);
      case '[':
        return Composite(depth, ']', false);
      case '"':
        return String();
      case 't':
        return Word("true");
      case 'f':
        return Word("false");
      case 'n':
        return Word("null");
      default:
        return Number();
    }
  }
  bool Composite(int depth, char close, bool object) {
    ++FAt;
    Space();
    // Only here may a container close without a member: after a comma the loop demands another
    // one, so [1,] fails.
    if (Peek(close)) return ++FAt, true;
    for (;;) {
      if (object) {
        if (!String()) return false;
        Space();
        if (!Peek(':')) return false;
        ++FAt;
        Space();
      }
      if (!Value(depth + 1)) return false;
      Space();
      if (Peek(close)) return ++FAt, true;
      if (!Peek(',')) return false;
      ++FAt;
      Space();
    }
  }
  bool String() {
    if (!Peek('"')) return false;
    for (++FAt; FAt < FText.size(); ++FAt) {
      // Unsigned, since a byte of 0x80 or more would be negative in a signed char and be taken for
      // a control character below.
      const auto c = static_cast<unsigned char>(FText[FAt]);
      if (c == '"') return ++FAt, true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++FAt >= FText.size()) return false;
        const char e = FText[FAt];
        if (e == 'u') {
          // Leaves FAt on the last hex digit, as the outer loop's own step then moves past the
          // escape.
          for (int k = 0; k < 4; ++k)
            if (++FAt >= FText.size() || !std::isxdigit(static_cast<unsigned char>(FText[FAt]))) return false;
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool Number() {
    const std::size_t start = FAt;
    if (Peek('-')) ++FAt;
    if (FAt >= FText.size() || !std::isdigit(static_cast<unsigned char>(FText[FAt]))) return false;
    // A leading zero stands alone: of 012 only the 0 is taken, and the 1 left over fails in the
    // caller, which expects a comma, a closing bracket or the end.
    if (FText[FAt] == '0')
      ++FAt;
    else
      while (FAt < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FAt]))) ++FAt;
    return FAt > start;  // the report writes whole numbers only
  }
  bool Word(std::string_view w) {
    if (FText.substr(FAt, w.size()) != w) return false;
    FAt += w.size();
    return true;
  }
  bool Peek(char c) const { return FAt < FText.size() && FText[FAt] == c; }
  void Space() {
    while (FAt < FText.size() && (FText[FAt] == ' ' || FText[FAt] == '\n' || FText[FAt] == '\t' || FText[FAt] == '\r'))
      ++FAt;
  }
  std::string_view FText;
  std::size_t FAt = 0;
};

// The texts of a component that has loaded nothing, in catalogue order, which the check takes as
// the defaults. Built on the first input and kept, so later runs don't pay for it again.
const std::vector<System::AnsiString>& Defaults() {
  static const std::vector<System::AnsiString> texts = [] {
    const Lumaroprintsys3::TLumaroPrintSys3 fresh(nullptr);
    std::vector<System::AnsiString> t;
    for (const TCatalogueEntry& e : CatalogueEntries()) t.push_back(fresh.*e.Text);
    return t;
  }();
  return texts;
}

// The choice rests on the input alone, so a saved input replays in the same code page: 7 bytes
// leave remainder 1 and give UTF-8. All three are built on the first call and kept.
const Engine::CodePage::TCodePage& CodePage(std::size_t size) {
  static const Engine::CodePage::TCodePage cp1252("windows-1252"), utf8("UTF-8"), cp1250("ISO-8859-2");
  switch (size % 3) {
    case 0:
      return cp1252;
    case 1:
      return utf8;
    default:
      return cp1250;
  }
}

// The line view and TMemIniFile agree on every section and key, both ways.
void CheckScanAgainstIniFile(std::string_view content) {
  const Inifiles::TIniLines scan(content);
  Classes::TStringList lines;
  lines.SetText(content);
  Inifiles::TMemIniFile ini("");
  ini.SetStrings(lines);

  for (const Inifiles::TIniLine& line : scan.Lines()) {
    // Section counts from 1, hence the - 1 below; 0 marks a line ahead of any header, which no
    // section name reaches.
    if (line.Kind != Inifiles::TIniLineKind::Key || line.Section == 0) continue;
    const std::string_view section = scan.Headers()[line.Section - 1]->Name;
    // A look-up by name gives one header, so keys under another header of that name have no
    // counterpart to compare.
    if (scan.ReadSection(section) != scan.Headers()[line.Section - 1]) continue;  // a later duplicate
    // When a key repeats, the look-up may give another line than this one, so its value is
    // compared and not this line's.
    const Inifiles::TIniLine* read = scan.ReadKey(section, line.Name);
    LUMARO_FUZZ_CHECK(read != nullptr, "the line view misses a key line of its own");
    // Asked separately, as the default "" of ReadString would make a missing key look like an
    // empty one.
    LUMARO_FUZZ_CHECK(ini.ValueExists(section, line.Name), "TMemIniFile misses a key the line view reads");
    const std::string byIni = ini.ReadString(section, line.Name, "").str();
    LUMARO_FUZZ_CHECK(byIni == read->Value,
                      ("the line view reads key [" + std::string(section) + "] " + std::string(line.Name) + " as \"" +
                       read->Value + "\", TMemIniFile as \"" + byIni + "\"")
                          .c_str());
  }
  // The way back: the loop above starts from the line view's own lines, so it can't show a section
  // or key that only TMemIniFile reads.
  Classes::TStringList sections;
  ini.ReadSections(sections);
  for (const System::AnsiString& section : sections) {
    LUMARO_FUZZ_CHECK(scan.ReadSection(section) != nullptr, "TMemIniFile reads a section the line view misses");
    Classes::TStringList keys;
    ini.ReadSection(section, keys);
    for (const System::AnsiString& key : keys) {
      const Inifiles::TIniLine* read = scan.ReadKey(section, key);
      LUMARO_FUZZ_CHECK(read != nullptr, "TMemIniFile reads a key the line view misses");
      LUMARO_FUZZ_CHECK(read->Value == ini.ReadString(section, key, "").str(), "values differ");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content = Lumarofuzz::Bytes(data, size);
  const Engine::CodePage::TCodePage& cp = CodePage(size);
  // Runs before the check, so that inputs the check refuses are compared too.
  CheckScanAgainstIniFile(content);
  Engine::Check::TCheckReport report;
  try {
    report = Engine::Check::CheckTranslation("fuzz.ini", content, cp, Defaults());
  } catch (const Engine::Errors::EToolError& e) {
    LUMARO_FUZZ_CHECK(e.ExitCode() == Engine::Errors::ExitUsage, e.what());
    // Holds one way only: a refusal needs a NUL byte, but a file with one that is accepted goes on
    // to the checks below. An exception of another type is not caught here and stops the run.
    LUMARO_FUZZ_CHECK(content.find('\0') != std::string_view::npos, "refused a file without NUL bytes");
    return 0;
  }

  std::size_t lineCount = 0;
  // CR LF counts once, at its LF, and a lone CR counts as a line end: "a\r\nb\rc" gives 2 here,
  // and the unended c makes it 3 below.
  for (std::size_t i = 0; i < content.size(); ++i)
    if (content[i] == '\n' || (content[i] == '\r' && (i + 1 == content.size() || content[i + 1] != '\n'))) ++lineCount;
  if (!content.empty() && content.back() != '\n' && content.back() != '\r') ++lineCount;
  for (const Engine::Check::TFinding& f : report.Findings) {
    LUMARO_FUZZ_CHECK(f.Line <= lineCount, "a finding names a line past the end");
    LUMARO_FUZZ_CHECK(!f.Kind.empty() && !f.Message.empty(), "a finding without kind or message");
    LUMARO_FUZZ_CHECK(f.Message.find('\n') == std::string::npos, "a finding's message spans lines");
  }
  LUMARO_FUZZ_CHECK(report.Total.Texts == Lumaroprintsys3::CatalogueSize, "not every text counted");
  // With the total fixed above, a text counted in two groups or in none shifts the sum.
  LUMARO_FUZZ_CHECK(
      report.Total.Translated + report.Total.Missing + report.Total.Equal + report.Total.Empty == report.Total.Texts,
      "the counts do not add up");
  LUMARO_FUZZ_CHECK(report.MissingKeys.size() == report.Total.Missing &&
                        report.EqualKeys.size() == report.Total.Equal && report.EmptyKeys.size() == report.Total.Empty,
                    "the key lists differ from the counts");

  const std::string text = Engine::Check::FormatText(report);
  const std::string json = Engine::Check::FormatJson(report);
  LUMARO_FUZZ_CHECK(ValidUtf8(text), "the text report is no UTF-8");
  LUMARO_FUZZ_CHECK(ValidUtf8(json), "the JSON report is no UTF-8");
  // The validator lets bytes from 0x80 up pass inside strings, so it relies on the UTF-8 check
  // above for those.
  LUMARO_FUZZ_CHECK(TJsonValidator(json).Valid(), "the JSON report is malformed");
  return 0;
}
