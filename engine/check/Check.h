// `lumaro-ps3 check`: a translation file read the way the component reads it, with statistics
// per catalogue area and every problem a translator can fix, each with its line and key.
#pragma once

#include "LumaroPrintSys3Catalogue.h"
#include "engine/codepage/CodePage.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Check {

struct TFinding {
  std::size_t Line = 0;       // 1-based; 0 for the file as a whole
  std::string Key;            // UTF-8; empty when the finding is about no key
  std::string Kind;           // a stable name, e.g. "unknown-key"
  std::string Message;        // UTF-8, one line
  std::string Suggestion;     // unknown-key: the nearest catalogue key, when close enough
  std::string OtherKey = {};  // accelerator-conflict: the key of the control that shares the letter
};

struct TCounts {
  std::size_t Texts = 0;
  std::size_t Translated = 0;  // present, not empty and different from the default
  std::size_t Missing = 0;
  std::size_t Equal = 0;  // present and equal to the default
  std::size_t Empty = 0;  // present and empty where the default is not: the dialogs would show nothing
};

struct TAreaCounts {
  const Lumaroprintsys3::TCatalogueArea* Area;
  TCounts Counts;
};

enum class TTextState { Translated, Missing, Equal };

struct TCheckReport {
  std::string Path;      // as given, for display
  std::string CodePage;  // as displayed, upper case
  TCounts Total;
  std::vector<TAreaCounts> Areas;
  std::vector<TTextState> States;  // each text's, by catalogue position - 1
  std::vector<TFinding> Findings;  // by line, file-wide ones first
  // The catalogue keys of the texts counted missing, equal and empty, in catalogue order.
  std::vector<std::string_view> MissingKeys, EqualKeys, EmptyKeys;
};

// Checks `content`, the bytes of the file at `path`, against the catalogue and its default texts
// (`defaults[i]` belongs to the entry at position i + 1), reading texts in `codePage`.
// Throws Engine::Errors::EToolError (exit 2) for content that is no text file: a NUL byte outside a
// UTF-16 file.
//
// In an 8-bit code page, one finding says when the file looks like another encoding. "utf8": lines
// of which every byte beyond ASCII belongs to a well-formed UTF-8 character other than
// U+0080..U+009F (what a lead byte C2 of 8-bit text makes of the next). Real 8-bit or double-byte
// text forms such a character now and then (Polish "óŚśŻ" is F3 8C 9C AF in Windows-1250), but
// hardly with every such byte of a line, where a pasted UTF-8 line does so throughout.
// "double-byte", in its place: the lines with bytes beyond ASCII are all defined in CP932 or CP936;
// most of those bytes, and at least 16, stand beside another (characters of two bytes, where 8-bit
// Latin text has them mostly alone between ASCII letters); not all of the lines read as UTF-8; and
// the 8-bit reading already looks wrong (a line reads as UTF-8, or a byte is undefined).
// Converting such a file from UTF-8 would fail or damage it, so the finding names --codepage.
TCheckReport CheckTranslation(std::string_view path, std::string_view content,
                              const Engine::CodePage::TCodePage& codePage,
                              std::span<const System::AnsiString> defaults);

// What a translation `value` must keep of its default `def`: accelerator marks, placeholders and
// white space at the ends, each difference one finding on `line` for the key (`keyUtf8` as the
// finding's key, `key` as messages show it). `plain`: the value was written without double
// quotes, so blanks at its ends were dropped in reading.
std::vector<TFinding> CompareWithDefault(std::size_t line, const std::string& keyUtf8, const std::string& key,
                                         std::string_view def, std::string_view value, bool plain);

// The nearest catalogue key to an unknown `key` within Engine::TextRules::SuggestionLimit, or empty.
std::string SuggestKey(std::string_view key);

// Only the first this many unknown keys of one file get a suggestion: a file of thousands of
// unknown keys is no translation file, and each suggestion costs a distance to every key of about
// its length.
inline constexpr std::size_t MaxSuggestions = 200;

// UTF-8 text for a message: escaped as Engine::Errors::Shown escapes it, cut with "..." after `limit`
// code points.
std::string EscapedText(std::string_view utf8, std::size_t limit = std::string_view::npos);

// One finding as the terminal shows it: "PATH:LINE: message" and a line end ("PATH: ..." for a
// finding about the file as a whole), the path shown by Engine::Errors::Shown.
std::string FormatFinding(std::string_view path, const TFinding& finding);

// The report as the terminal shows it: statistics, a table of the areas, then one line per finding
// "PATH:LINE: message" and a closing count; with `quiet` only the lines of the findings.
std::string FormatText(const TCheckReport& report, bool quiet = false);
// The same findings as one JSON object.
std::string FormatJson(const TCheckReport& report);

}  // namespace Engine::Check
