// The RTL's small text helpers that every layer shares: ASCII case folding, quoting names in
// messages, form-text strings and the backslash escapes.
#include "Streaming.h"
#include "SysUtils.h"
#include "TextEscape.h"
#include "ValidUtf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

using namespace std::string_literals;

namespace {

struct TFoldCase {
  std::string Text;
  std::string Lower;
  std::string Upper;
};

void PrintTo(const TFoldCase& c, std::ostream* os) { *os << testing::PrintToString(c.Text); }

class CaseFolding : public testing::TestWithParam<TFoldCase> {};

TEST_P(CaseFolding, FoldsAsciiLettersOnly) {
  EXPECT_EQ(Sysutils::LowerCase(GetParam().Text), GetParam().Lower);
  EXPECT_EQ(Sysutils::UpperCase(GetParam().Text), GetParam().Upper);
  EXPECT_TRUE(Sysutils::SameText(Sysutils::LowerCase(GetParam().Text), Sysutils::UpperCase(GetParam().Text)));
}

INSTANTIATE_TEST_SUITE_P(Texts, CaseFolding,
                         testing::Values(TFoldCase{"", "", ""}, TFoldCase{"BtnCancel", "btncancel", "BTNCANCEL"},
                                         // The neighbours of the letter ranges stay: '@' '[' '`' '{'.
                                         TFoldCase{"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},
                                         // Bytes of other code pages never fold: Ä in windows-1252, Ä in UTF-8, NUL.
                                         TFoldCase{"\xC4x\xE4"s, "\xC4x\xE4"s, "\xC4X\xE4"s},
                                         TFoldCase{"\xC3\x84q\0Q"s, "\xC3\x84q\0q"s, "\xC3\x84Q\0Q"s}));

// A name in a message: one line of UTF-8 that nothing in the name can act on a terminal through.
TEST(Quoted, EscapesWhatCouldBreakTheLineOrTheTerminal) {
  EXPECT_EQ(Sysutils::Quoted(""), "\"\"");
  EXPECT_EQ(Sysutils::Quoted("/tmp/de.ini"), "\"/tmp/de.ini\"");
  EXPECT_EQ(Sysutils::Quoted("a\"b\\c\nd\0e"s), "\"a\\\"b\\\\c\\nd\\x00e\""s);
  EXPECT_EQ(Sysutils::Quoted("no\ndir/x\x1b[2J.ini"), "\"no\\ndir/x\\x1B[2J.ini\"");
  // Well-formed UTF-8 stays; a byte of none (here windows-1252's \xE4) and C1 controls do not.
  EXPECT_EQ(Sysutils::Quoted("\xC3\xA4-\xE4-\xFF-\xC2\x9B"), "\"\xC3\xA4-\\xE4-\\xFF-\\u009B\"");
  EXPECT_EQ(Sysutils::Quoted("tab\there\r"), "\"tab\\there\\r\"");
}

struct TEscapeCase {
  std::string Text;
  std::string Ini;
  std::string Json;
};

void PrintTo(const TEscapeCase& c, std::ostream* os) { *os << testing::PrintToString(c.Text); }

class Escapes : public testing::TestWithParam<TEscapeCase> {};

TEST_P(Escapes, EachForItsReader) {
  const TEscapeCase& c = GetParam();
  std::string ini = "<", json = "<";  // appended to, not replaced
  Textescape::AppendIniEscaped(ini, c.Text);
  Textescape::AppendJsonEscaped(json, c.Text);
  EXPECT_EQ(ini, "<" + c.Ini);
  EXPECT_EQ(json, "<" + c.Json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Escapes,
    testing::Values(TEscapeCase{"", "", ""}, TEscapeCase{"plain text", "plain text", "plain text"},
                    TEscapeCase{"a\r\nb", "a\\r\\nb", "a\\r\\nb"},
                    // A tab and a quote are themselves in an INI value.
                    TEscapeCase{"a\tb", "a\tb", "a\\tb"}, TEscapeCase{"\"c:\\x\"", "\"c:\\\\x\"", "\\\"c:\\\\x\\\""},
                    // Other control characters and DEL: in JSON by letter or \u00xx (lower case).
                    TEscapeCase{"\b\f\x01\x1F\x7F", "\b\f\x01\x1F\x7F", "\\b\\f\\u0001\\u001f\\u007f"},
                    TEscapeCase{"x\0y"s, "x\0y"s, "x\\u0000y"},
                    // UTF-8 passes through both.
                    TEscapeCase{"\xE2\x82\xAC \xC3\xA4", "\xE2\x82\xAC \xC3\xA4", "\xE2\x82\xAC \xC3\xA4"}));

TEST(EscapeLetter, NamesTheLetterOfEachShortEscapeOnly) {
  const std::string escaped = "\\\"\b\f\n\r\t";
  const std::string letters = "\\\"bfnrt";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const std::size_t at = escaped.find(c);
    EXPECT_EQ(Textescape::EscapeLetter(c), at == std::string::npos ? '\0' : letters[at]) << "byte " << b;
  }
}

// A form-text string's parts: a run of characters, or a byte written as a code.
using TPart = std::variant<std::string, int>;

struct TFormStringCase {
  std::vector<TPart> Parts;
  std::string Text;
};

void PrintTo(const TFormStringCase& c, std::ostream* os) { *os << testing::PrintToString(c.Text); }

class FormStringParts : public testing::TestWithParam<TFormStringCase> {};

TEST_P(FormStringParts, QuoteRunsAndCodeBytes) {
  std::string out = "V = ";  // appended to, not replaced
  Classes::TFormStringParts parts(out);
  for (const TPart& p : GetParam().Parts) {
    if (const auto* run = std::get_if<std::string>(&p))
      parts.Run(*run);
    else
      parts.Code(static_cast<unsigned char>(std::get<int>(p)));
  }
  parts.Close();
  parts.Close();  // a second Close adds nothing
  EXPECT_EQ(out, "V = " + GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Parts, FormStringParts,
                         testing::Values(TFormStringCase{{}, "''"}, TFormStringCase{{""s}, "''"},
                                         TFormStringCase{{"Abbrechen"s}, "'Abbrechen'"},
                                         TFormStringCase{{"it's"s}, "'it''s'"}, TFormStringCase{{"'"s}, "''''"},
                                         // Consecutive runs share their quotes; an empty run between codes opens none.
                                         TFormStringCase{{"Abbre"s, "chen"s}, "'Abbrechen'"},
                                         TFormStringCase{{"Abbre"s, 228, "chen"s}, "'Abbre'#228'chen'"},
                                         TFormStringCase{{13, ""s, 10}, "#13#10"},
                                         TFormStringCase{{"a"s, 13, 10, "b"s}, "'a'#13#10'b'"},
                                         TFormStringCase{{0, 255}, "#0#255"}));

// Where UTF-8 first goes wrong: the ASCII runs passed a word at a time must not step over a bad
// byte at any position within or across a word, nor split a character that straddles one.
TEST(FirstInvalidUtf8, IsTheFirstByteStartingNoWellFormedCharacter) {
  constexpr std::size_t None = std::string_view::npos;
  const struct {
    std::string Text;
    std::size_t Expected;
  } cases[] = {
      {"", None},
      {"abcdefgh", None},
      {"abcdefghijklmnopq", None},
      {"abcdefg\xC3\xA4", None},               // ä across the end of the first word
      {"abcdefghijklmno\xE2\x82\xAC!", None},  // € across the end of the second
      {"\xFF", 0},
      {"abcdefg\xFF", 7},
      {"abcdefgh\xFF", 8},
      {"abcdefghijklmnop\x80", 16},    // a lone continuation byte
      {"abcdefg\xC3", 7},              // cut off at the end
      {"abcdefgh\xE0\x80\x80xyz", 8},  // overlong
      {"ab\xED\xA0\x80", 2},           // a surrogate
      {"a\xF4\x90\x80\x80", 1},        // beyond U+10FFFF
      {"\xC3\xA4\xC3(abcdefgh", 2},    // a lead byte without its continuation
  };
  for (const auto& c : cases)
    EXPECT_EQ(Textescape::FirstInvalidUtf8(c.Text), c.Expected) << testing::PrintToString(c.Text);
}

TEST(FirstInvalidUtf8, AgreesWithAnOracleOnMixedTexts) {
  // Pieces that make ASCII runs of every length, whole characters and broken ones.
  const std::string pieces[] = {
      "a",    "bcdefgh", "0123456789abcdef", "\xC3\xA4",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\x80", "\xC3",    "\xE0\x80",         "\xED\xA0\x80", "\xFF",         "\n"};
  std::mt19937 random(20270104);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int n = static_cast<int>(random() % 8); n > 0; --n) text += pieces[random() % std::size(pieces)];
    // The oracle's answer: the end of the longest well-formed prefix, or none where all of it is.
    std::size_t expected = std::string_view::npos;
    if (!LumaroTest::ValidUtf8(text)) {
      expected = 0;
      for (std::size_t i = 0; i <= text.size(); ++i)
        if (LumaroTest::ValidUtf8(std::string_view(text).substr(0, i))) expected = i;
    }
    ASSERT_EQ(Textescape::FirstInvalidUtf8(text), expected) << testing::PrintToString(text);
  }
}

}  // namespace
