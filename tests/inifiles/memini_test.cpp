/*
 * Checks how TMemIniFile parses, changes and saves INI text, largely by comparing bytes rather
 * than single values. A typical test puts text into a scratch file through TDocFile, opens a
 * TMemIniFile on it, calls WriteString and then UpdateFile. Written gives the document as it
 * stands in memory and TDocFile::Bytes gives the file, so a change that reaches one but not the
 * other shows up. Tables of cases drive the parsing, writing, quoting and refused-name rules,
 * while single tests cover look-up order, large files, failed saves, moves and thread exit.
 */
#include "IniFiles.h"

#include "FaultyOps.h"
#include "ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using Inifiles::TMemIniFile;
using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using System::AnsiString;
using testing::HasSubstr;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// The macro must expand to a string literal, since it is joined to "/ini/" by literal
// concatenation. Fixtures under this directory are only read; tests that save work on a scratch
// copy.
const std::string DataDir = LUMARO_TEST_DATA "/ini/";

// A document read from `text` (through a file, as the component reads it).
class TDocFile {
 public:
  // Writes the text before a test can open the path, so a TMemIniFile built on Path() finds it
  // there. The bytes go out exactly as given, with no line end added.
  explicit TDocFile(const std::string& text) : FPath(FDir.File("doc.ini")) { WriteBytes(FPath, text); }
  const std::string& Path() const { return FPath; }
  std::string Bytes() const { return ReadBytes(FPath); }

 private:
  // Must stay declared before FPath: members are initialised in declaration order, and FPath is
  // computed from FDir.
  TScratchDir FDir;
  std::string FPath;
};

// The text a save would produce, taken from memory without touching the file. Comparing it with
// the text from before a refused write shows that nothing was half applied.
std::string Written(const TMemIniFile& ini) {
  Classes::TStringList lines;
  ini.GetStrings(lines);
  return lines.Text().str();
}

// Turns the list into plain strings so that one comparison checks count, order and content
// together.
std::vector<std::string> Lines(const Classes::TStringList& list) {
  std::vector<std::string> out;
  for (const AnsiString& s : list) out.push_back(s.str());
  return out;
}

// ---- reading ----

struct TReadCase {
  // Becomes part of the test's name through the lambda in the instantiation, so it must be unique
  // within the table and made of letters, digits and underscores only.
  const char* Name;
  std::string Text;
  std::string Section, Key;
  // An empty string differs from nullopt: "k=" holds a value of length zero, while a missing key
  // holds none.
  std::optional<std::string> Value;  // nullopt: the default comes back
};

// GoogleTest finds this by argument-dependent look-up and prints the case's name in place of a
// dump of its fields.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

class ReadRule : public testing::TestWithParam<TReadCase> {};

// Asks the same question in two ways, since ReadString alone cannot tell a stored value from a
// default with the same text.
TEST_P(ReadRule, GivesTheValueOrTheDefault) {
  const TReadCase& c = GetParam();
  TDocFile file(c.Text);
  TMemIniFile ini(file.Path().c_str());
  // The default starts with a control byte so that it equals no value in the table. The literal is
  // split because a hex escape takes every hex digit that follows, and the d, e, f and a of
  // "default" would be swallowed by it.
  const AnsiString def(
      "\x01"
      "default");
  EXPECT_EQ(ini.ReadString(c.Section, c.Key, def).str(), c.Value.value_or(def.str()));
  // Tells an empty value from an absent key: for "k=" this must be true although ReadString gives
  // "".
  EXPECT_EQ(ini.ValueExists(c.Section, c.Key), c.Value.has_value());
}

// Blanks around keys and plain values are dropped, and escapes are decoded only inside a
// surrounding pair of quotes. In OtherBackslashKept the last quote closes the value, so the
// backslash before it stays as the final character; only \\, \r and \n are decoded.
// CaseFoldIsAsciiOnly uses two bytes that differ by 0x20, as A and a do, yet must not match. The s
// suffix in the last case keeps the NUL bytes, which a plain literal would end at.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRule,
    testing::Values(
        TReadCase{"Plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        TReadCase{"SectionIgnoresCase", "[Sec]\r\nk=v\r\n", "sEC", "k", "v"},
        TReadCase{"KeyIgnoresCase", "[S]\r\nMyKey=v\r\n", "S", "MYKEY", "v"},
        TReadCase{"CaseFoldIsAsciiOnly", "[S]\r\n\xC4=v\r\n", "S", "\xE4", std::nullopt},
        TReadCase{"BlanksAroundKeyAndEquals", "[S]\r\n \t k \t= \t v w \t \r\n", "S", "k", "v w"},
        TReadCase{"ValueKeepsSemicolonAndEquals", "[S]\r\nk=a;b=c ; d\r\n", "S", "k", "a;b=c ; d"},
        TReadCase{"EmptyValueIsAValue", "[S]\r\nk=\r\n", "S", "k", ""},
        TReadCase{"BlankValueIsEmpty", "[S]\r\nk=  \t\r\n", "S", "k", ""},
        TReadCase{"EmptyKey", "[S]\r\n=v\r\n", "S", "", "v"},
        TReadCase{"MissingKey", "[S]\r\nk=v\r\n", "S", "x", std::nullopt},
        TReadCase{"MissingSection", "[S]\r\nk=v\r\n", "T", "k", std::nullopt},
        TReadCase{"KeyInOtherSection", "[S]\r\n[T]\r\nk=v\r\n", "S", "k", std::nullopt},
        TReadCase{"KeyBeforeAnySection", "k=v\r\n[S]\r\n", "", "k", std::nullopt},
        TReadCase{"SemicolonComment", "[S]\r\n;k=v\r\n", "S", ";k", std::nullopt},
        TReadCase{"HashComment", "[S]\r\n  #k=v\r\n", "S", "#k", std::nullopt},
        TReadCase{"JunkLineIsNoKey", "[S]\r\nk\r\nk v\r\n", "S", "k", std::nullopt},
        TReadCase{"FirstDuplicateKeyWins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        TReadCase{"FirstDuplicateSectionWins", "[S]\r\nk=1\r\n[s]\r\nk=2\r\n", "S", "k", "1"},
        TReadCase{"RepeatedSectionIsNotRead", "[S]\r\na=1\r\n[T]\r\n[S]\r\nk=2\r\n", "S", "k", std::nullopt},
        TReadCase{"HeaderWithBlanksAndTrailingText", " \t[ My Sec ]\t; note\r\nk=v\r\n", "My Sec", "k", "v"},
        TReadCase{"TextAfterBracketIsNoKey", "[S]k=v\r\n", "S", "k", std::nullopt},
        TReadCase{"EmptySectionName", "[]\r\nk=v\r\n", "", "k", "v"},
        TReadCase{"UnclosedBracketIsAKeyLine", "[S]\r\n[x=v\r\n", "S", "[x", "v"},
        TReadCase{"QuotedIsUnwrapped", "[S]\r\nk=\"  a b  \"\r\n", "S", "k", "  a b  "},
        TReadCase{"EscapesDecoded", "[S]\r\nk=\"a\\\\b\\r\\nc\"\r\n", "S", "k", "a\\b\r\nc"},
        TReadCase{"OtherBackslashKept", "[S]\r\nk=\"\\t\\x\\\"\\\"\r\n", "S", "k", "\\t\\x\\\"\\"},
        TReadCase{"EscapesOnlyInsideQuotes", "[S]\r\nk=a\\r\\n\r\n", "S", "k", "a\\r\\n"},
        TReadCase{"InnerQuotesStay", "[S]\r\nk=\"a\"b\"\r\n", "S", "k", "a\"b"},
        TReadCase{"LoneQuote", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        TReadCase{"PairOfQuotesIsEmpty", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
        TReadCase{"HalfQuoted", "[S]\r\nk=\"abc\r\n", "S", "k", "\"abc"},
        TReadCase{"LfLineEnds", "[S]\nk=v\nl=w", "S", "l", "w"},
        TReadCase{"CrLineEnds", "[S]\rk=v\rl=w\r", "S", "k", "v"},
        TReadCase{"NoFinalLineEnd", "[S]\r\nk=v", "S", "k", "v"},
        TReadCase{"NulAndHighBytes", "[S\0\xFF]\r\nk\0=\xE4\0\xDF\r\n"s, "S\0\xFF"s, "k\0"s, "\xE4\0\xDF"s}),
    [](const auto& param) { return std::string(param.param.Name); });

// Reads a whole fixture through both interfaces: values by name, then the lists of sections and
// keys.
TEST(TMemIniFile, ReadsTheCompleteFixture) {
  TMemIniFile ini((DataDir + "complete.ini").c_str());
  // The pairs stand in the fixture's own order, because the loop at the end compares the listed
  // keys with them by position. "Gr\xFC\xDF" is cut before the e, which would otherwise be read as
  // one more hex digit.
  const std::vector<std::pair<std::string, std::string>> texts{{"BtnOK", "OK"},
                                                               {"BtnCancel", "Abbrechen"},
                                                               {"PageSetup", "  Seite einrichten  "},
                                                               {"Preview", "Vorschau; Seite 1"},
                                                               {"Formula", "a=b"},
                                                               {"Folder", "C:\\Programme\\Drucken\\"},
                                                               {"Greeting",
                                                                "Gr\xFC\xDF"
                                                                "e an alle"},
                                                               {"TwoLines", "Zeile 1\r\nZeile 2"}};
  for (const auto& [key, value] : texts) EXPECT_EQ(ini.ReadString("Texts", key, "?").str(), value) << key;
  EXPECT_EQ(ini.ReadString("info", "translator", "?").str(), "\xC4nne M\xFCller");
  Classes::TStringList names;
  ini.ReadSections(names);
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"Info", "Texts", "Options"}));
  // The list still holds the three section names here, so the count below is right only if
  // ReadSection replaces the content instead of appending.
  ini.ReadSection("TEXTS", names);
  ASSERT_EQ(names.Count(), static_cast<int>(texts.size()));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(names[static_cast<int>(i)].str(), texts[i].first);
}

// Keys are mostly asked for in file order, and the document remembers where it found the last
// one; a repeated key must still give its first occurrence, whatever was asked just before.
TEST(TMemIniFile, RepeatedKeyGivesItsFirstValueWhateverTheOrderOfLookUps) {
  TDocFile file("[S]\r\na=1\r\nb=2\r\na=3\r\nc=4\r\n[T]\r\na=5\r\n");
  const TMemIniFile ini(file.Path());
  // Goes forwards, backwards and to the same key again. After "b" the next "a" line in the file is
  // a=3, so a search that simply carried on from the last hit would give 3 instead of 1.
  for (const char* key : {"a", "b", "a", "c", "a", "A", "b", "c", "a"}) {
    const std::string expected = *key == 'b' ? "2" : *key == 'c' ? "4" : "1";
    EXPECT_EQ(ini.ReadString("S", key, "-").str(), expected) << key;
  }
  // A look-up in another section must not disturb the first one: T has its own "a", and S still
  // gives 1 afterwards.
  EXPECT_EQ(ini.ReadString("T", "a", "-").str(), "5");
  EXPECT_EQ(ini.ReadString("S", "a", "-").str(), "1");
}

// Look-ups in file order need no index until they leave that order or pass a few thousand keys;
// the first occurrence must win all the same: through comments and blank lines, repeats of a key
// right after it and further on, and past the point where the document builds its index.
TEST(TMemIniFile, LookUpsInFileOrderGiveFirstOccurrences) {
  std::string text = "[S]\r\n";
  // Holds the repeated lines too, each with the value of the first occurrence, so asking for them
  // in turn follows the file line by line.
  std::vector<std::pair<std::string, std::string>> lookUps;  // every key line in file order, and its expected value
  for (int i = 0; i < 6000; ++i) {
    const std::string key = "Key" + std::to_string(i);
    text += key + "=" + std::to_string(i) + "\r\n";
    lookUps.emplace_back(key, std::to_string(i));
    if (i % 7 == 0) text += "; a comment\r\n\r\n";
    // For i = 199 the file gets Key199=199, KEY199=again and Key149=later. The look-ups for the
    // two repeats expect 199 and 149, never "again" or "later".
    if (i % 100 == 99) {  // a repeat right after, then one of a key fifty lines up
      text += "KEY" + std::to_string(i) + "=again\r\n";
      lookUps.emplace_back("key" + std::to_string(i), std::to_string(i));
      text += "Key" + std::to_string(i - 50) + "=later\r\n";
      lookUps.emplace_back("Key" + std::to_string(i - 50), std::to_string(i - 50));
    }
  }
  TDocFile file(text);
  const TMemIniFile ini(file.Path());
  for (const auto& [key, expected] : lookUps) ASSERT_EQ(ini.ReadString("S", key, "-").str(), expected) << key;
  // The last key and one that does not exist, asked for after the run through the file has ended.
  EXPECT_EQ(ini.ReadString("S", "Key5999", "-").str(), "5999");
  EXPECT_EQ(ini.ReadString("S", "Key6000", "-").str(), "-");

  Classes::TStringList keys;
  ini.ReadSection("S", keys);
  // The file has 6120 key lines, two repeats for each of 60 hundreds among them, but a repeated
  // key is listed only once.
  ASSERT_EQ(keys.Count(), 6000);
  EXPECT_EQ(keys[4999].str(), "Key4999");
}

// Found by a differential run against the earlier document: a section that writing added lists
// its key, whatever was looked up and written elsewhere in between (the earlier document, built
// by GCC 12 at -O2, listed none here).
TEST(TMemIniFile, SectionAddedByWritingListsItsKeyAfterLookUpsElsewhere) {
  TMemIniFile ini("");
  Classes::TStringList lines;
  lines.SetText(
      "; c\r\nx y=7\r\nx y=88\r\n[U]\n\r\n\r\n; c\nkey=73\r\nsdxBtnOK=50\r\n[s]\n KEY=88\nx y=78\n\r\n\r\n"
      "Q=58\nx y=93\r\n; c\n[U]\r\n\n");
  // The text mixes line ends and has keys before any section, a second [U] and a repeated "x y" in
  // [s]. The order of the calls that follow is part of the test, so keep it when changing them.
  ini.SetStrings(lines);
  ini.WriteString("T", "x y", "3");
  // The section is spelled [s] in the text, and its first "x y" is 78; the later 93 must not win.
  EXPECT_EQ(ini.ReadString("S", "x y", "-").str(), "78");
  EXPECT_EQ(ini.ReadString("U", "key", "-").str(), "73");
  ini.WriteString("U", "sdxBtnOK", "1");
  // "KEY" is asked for in T, the other two in U. All three miss, so the document goes through
  // failed look-ups in both sections before T is written again.
  for (const char* key : {"KEY", "Q", "x y"}) EXPECT_EQ(ini.ReadString(*key == 'K' ? "T" : "U", key, "-").str(), "-");
  // Rewrites the key that the first write added, so T must still list one key, now with the value
  // 4.
  ini.WriteString("T", "x y", "4");
  ini.WriteString("S", "key", "1");
  EXPECT_EQ(ini.ReadString("T", "sdxBtnOK", "-").str(), "-");
  Classes::TStringList keys;
  ini.ReadSection("T", keys);
  EXPECT_EQ(Lines(keys), (std::vector<std::string>{"x y"}));
  EXPECT_EQ(ini.ReadString("T", "x y", "-").str(), "4");
}

// [b] repeats [B], so its z is not listed and the key "new" goes into [B]. The key above the first
// header belongs to no section, and X is a repeat of x. Names keep the spelling of their first
// occurrence.
TEST(TMemIniFile, SectionsAndKeysAreListedOnceInDocumentOrder) {
  TDocFile file("k=top\r\n[B]\r\nx=1\r\nX=2\r\n[a]\r\ny=1\r\n[b]\r\nz=1\r\n");
  TMemIniFile ini(file.Path().c_str());
  ini.WriteString("b", "new", "1");
  ini.WriteString("C", "c", "1");
  Classes::TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"B", "a", "C"}));
  ini.ReadSection("b", list);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"x", "new"}));
  ini.ReadSection("none", list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(ini.SectionExists("c"));
  EXPECT_FALSE(ini.SectionExists("none"));
}

// ---- writing ----

struct TWriteCase {
  const char* Name;
  std::string Before;
  std::vector<std::vector<std::string>> Writes;  // section, key, value
  // Expected both from the saved file and from GetStrings, line ends included.
  std::string After;
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

// Folds A to Z only, as the document does when it matches names; a locale-dependent fold could
// also join bytes above 127 and drop a write that was never overwritten.
std::string Folded(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The writes whose key no later write (ignoring case) overwrites.
std::vector<std::vector<std::string>> LastWriteOfEachKey(const std::vector<std::vector<std::string>>& writes) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    bool overwritten = false;
    // Looks only at later writes, so the last one for a key survives and the order is kept. The
    // writes k=2, K=3, n=1, n=2 leave K=3 and n=2.
    for (std::size_t j = i + 1; j < writes.size(); ++j)
      overwritten |= Folded(writes[j][0]) == Folded(writes[i][0]) && Folded(writes[j][1]) == Folded(writes[i][1]);
    if (!overwritten) out.push_back(writes[i]);
  }
  return out;
}

class WriteRule : public testing::TestWithParam<TWriteCase> {};

// Follows the writes through three stages: the document in memory, the saved bytes, and a fresh
// document parsed from those bytes.
TEST_P(WriteRule, ChangesOnlyWhatItMust) {
  const TWriteCase& c = GetParam();
  TDocFile file(c.Before);
  TMemIniFile ini(file.Path().c_str());
  for (const auto& w : c.Writes) ini.WriteString(w[0], w[1], w[2]);
  EXPECT_EQ(file.Bytes(), c.Before) << "WriteString must not touch the file";
  // Earlier writes to the same key cannot be read back once a later one has replaced them, so they
  // are left out of the checks.
  const auto finalWrites = LastWriteOfEachKey(c.Writes);
  for (const auto& w : finalWrites) EXPECT_EQ(ini.ReadString(w[0], w[1], "\x01").str(), w[2]);
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), c.After);
  EXPECT_EQ(Written(ini), c.After);
  // Parses the saved file anew, which catches a value that memory returns correctly but that was
  // stored in a form reading back differently.
  TMemIniFile reread(file.Path().c_str());
  for (const auto& w : finalWrites) EXPECT_EQ(reread.ReadString(w[0], w[1], "\x01").str(), w[2]);
}

// An unchanged value leaves its line alone, blanks included; a changed one rewrites the line as
// key=value with the key spelled as in the file. A new key goes after the section's last key line,
// so n and m follow b=2 and come before the blank line and comment, or right after the header if
// there is no key. A key found only in a repeated section counts as new: FirstOfRepeatedSection
// adds b=2 to the first [S] and leaves b=1 in the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRule,
    testing::Values(
        TWriteCase{"ChangedValueKeepsKeySpelling",
                   "[S]\r\n  MyKey \t= old ; x\r\nother = 1 \r\n",
                   {{"s", "mykey", "new"}},
                   "[S]\r\nMyKey=new\r\nother = 1 \r\n"},
        TWriteCase{"SameValueKeepsTheLine", "[S]\r\n  k \t=  v  \r\n", {{"S", "K", "v"}}, "[S]\r\n  k \t=  v  \r\n"},
        TWriteCase{
            "SameQuotedValueKeepsTheLine", "[S]\r\nk=\"  v\\n\"\r\n", {{"S", "k", "  v\n"}}, "[S]\r\nk=\"  v\\n\"\r\n"},
        TWriteCase{"NewKeyAfterLastKeyLine",
                   "[A]\r\na=1\r\njunk\r\nb=2\r\n\r\n; c\r\n[B]\r\nx=1\r\n",
                   {{"A", "n", "3"}, {"A", "m", "4"}},
                   "[A]\r\na=1\r\njunk\r\nb=2\r\nn=3\r\nm=4\r\n\r\n; c\r\n[B]\r\nx=1\r\n"},
        TWriteCase{"NewKeyInSectionWithoutKeys",
                   "[A]\r\n; only a comment\r\n[B]\r\n",
                   {{"A", "n", "1"}},
                   "[A]\r\nn=1\r\n; only a comment\r\n[B]\r\n"},
        TWriteCase{"NewKeysInSeveralSections",
                   "[A]\r\na=1\r\n[B]\r\nb=1\r\n",
                   {{"B", "y", "2"}, {"A", "x", "2"}, {"B", "z", "3"}},
                   "[A]\r\na=1\r\nx=2\r\n[B]\r\nb=1\r\ny=2\r\nz=3\r\n"},
        TWriteCase{"NewSectionsAtTheEnd",
                   "[A]\r\na=1",
                   {{"New", "k", "v"}, {"A", "b", "2"}, {"Z", "z", "1"}, {"new", "l", "w"}},
                   "[A]\r\na=1\r\nb=2\r\n[New]\r\nk=v\r\nl=w\r\n[Z]\r\nz=1\r\n"},
        TWriteCase{"EmptyDocument", "", {{"S", "k", "v"}}, "[S]\r\nk=v\r\n"},
        TWriteCase{"FirstOfRepeatedSection",
                   "[S]\r\na=1\r\n[T]\r\n[s]\r\nb=1\r\n",
                   {{"S", "b", "2"}},
                   "[S]\r\na=1\r\nb=2\r\n[T]\r\n[s]\r\nb=1\r\n"},
        TWriteCase{"FirstOfDuplicateKey", "[S]\r\nk=1\r\nk=2\r\n", {{"S", "k", "3"}}, "[S]\r\nk=3\r\nk=2\r\n"},
        TWriteCase{"KeyBeforeAnySectionIsNotTouched", "k=1\r\n[S]\r\n", {{"S", "k", "2"}}, "k=1\r\n[S]\r\nk=2\r\n"},
        TWriteCase{"RewrittenTwice",
                   "[S]\r\nk=1\r\n",
                   {{"S", "k", "2"}, {"S", "K", "3"}, {"S", "n", "1"}, {"S", "n", "2"}},
                   "[S]\r\nk=3\r\nn=2\r\n"},
        TWriteCase{"LfAndCrLinesComeBackInCrLf", "[S]\nk=1\r; c\n", {{"S", "k", "1"}}, "[S]\r\nk=1\r\n; c\r\n"},
        TWriteCase{"ValueNeedingQuotes",
                   "[S]\r\nk=1\r\n",
                   {{"S", "k", " 1"}, {"S", "q", "\"x\""}},
                   "[S]\r\nk=\" 1\"\r\nq=\"\"x\"\"\r\n"}),
    [](const auto& param) { return std::string(param.param.Name); });

struct TEncodingCase {
  std::string Value;
  std::string Stored;  // the text after "k=" in the file
};

// These cases have no name, so the value itself labels a failure; PrintToString escapes control
// bytes that would otherwise garble the output.
void PrintTo(const TEncodingCase& c, std::ostream* os) { *os << testing::PrintToString(c.Value); }

class ValueEncoding : public testing::TestWithParam<TEncodingCase> {};

// Compares the stored form itself, because a round trip would also succeed if every value were
// quoted.
TEST_P(ValueEncoding, QuotesOnlyWhatAPlainLineWouldChange) {
  TDocFile file("");
  TMemIniFile ini(file.Path().c_str());
  ini.WriteString("S", "k", GetParam().Value);
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), "[S]\r\nk=" + GetParam().Stored + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueEncoding,
                         testing::Values(TEncodingCase{"", ""}, TEncodingCase{"a b", "a b"},
                                         TEncodingCase{"a\\nb\\", "a\\nb\\"}, TEncodingCase{";=x=", ";=x="},
                                         TEncodingCase{"\"a", "\"a"}, TEncodingCase{"a\"", "a\""},
                                         TEncodingCase{"\"", "\""}, TEncodingCase{"\x01\xFF\0"s, "\x01\xFF\0"s},
                                         TEncodingCase{" a", "\" a\""}, TEncodingCase{"a\t", "\"a\t\""},
                                         TEncodingCase{"\"\"", "\"\"\"\""}, TEncodingCase{"\"a\\b\"", "\"\"a\\\\b\"\""},
                                         TEncodingCase{"a\r\nb", "\"a\\r\\nb\""}, TEncodingCase{"\\ ", "\"\\\\ \""},
                                         TEncodingCase{"\n", "\"\\n\""}));

std::vector<std::string> RoundTripValues() {
  std::vector<std::string> values{"",
                                  " ",
                                  "  ",
                                  "\t",
                                  " a",
                                  "a ",
                                  "\ta\t",
                                  "\"",
                                  "\"\"",
                                  "\"a\"",
                                  "\" a \"",
                                  "\\",
                                  "\\\\",
                                  "\\r",
                                  "\\n",
                                  "\\\\n",
                                  "\"\\n\"",
                                  "\r",
                                  "\n",
                                  "\r\n",
                                  "\n\r",
                                  "a\rb",
                                  "\0"s,
                                  "\0 \0"s,
                                  "x=y",
                                  "[S]",
                                  ";c",
                                  "#c",
                                  std::string(100000, 'L')};
  // Puts each byte value alone, at both ends, in the middle, inside quotes and after a backslash,
  // the places where blanks, line ends, quotes and escapes are treated differently. The strings
  // are built by length, so byte 0 is kept.
  for (int b = 0; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    values.push_back(c);
    values.push_back(c + "x" + c);
    values.push_back("x" + c + "x");
    values.push_back("\"" + c + "\"");
    values.push_back("\\" + c);
  }
  return values;
}

TEST(TMemIniFile, EveryValueReadsBackAsWritten) {
  TScratchDir dir;
  const std::string path = dir.File("all.ini");
  const std::vector<std::string> values = RoundTripValues();
  {
    TMemIniFile ini(path.c_str());
    for (std::size_t i = 0; i < values.size(); ++i) {
      ini.WriteString("S", "k" + std::to_string(i), values[i]);
      // Checks the value in memory straight after the write; the loop over the reread document
      // checks the same values once they have passed through the file.
      ASSERT_EQ(ini.ReadString("S", "k" + std::to_string(i), "\x01").str(), values[i]) << "value " << i;
    }
    ini.UpdateFile();
  }
  TMemIniFile reread(path.c_str());
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(reread.ReadString("S", "k" + std::to_string(i), "\x01").str(), values[i]) << "value " << i;
  // Writing the same values into the reread document changes no byte.
  const std::string bytes = ReadBytes(path);
  // The names are given in the other case on purpose. They must match the existing lines; if they
  // did not, a second section would appear and the bytes would differ.
  for (std::size_t i = 0; i < values.size(); ++i) reread.WriteString("s", "K" + std::to_string(i), values[i]);
  EXPECT_EQ(Written(reread), bytes);
}

struct TBadNameCase {
  const char* Name;
  std::string Section, Key;
};

void PrintTo(const TBadNameCase& c, std::ostream* os) { *os << c.Name; }

class UnstorableName : public testing::TestWithParam<TBadNameCase> {};

// The exception alone is not enough: the document must also be unchanged. KeyInNewSection covers a
// valid section name with a bad key, where a [T] header added before the key was checked would be
// left behind.
TEST_P(UnstorableName, IsRefusedAndChangesNothing) {
  const std::string before = "[S]\r\nk=v\r\n";
  TDocFile file(before);
  TMemIniFile ini(file.Path().c_str());
  EXPECT_THROW(ini.WriteString(GetParam().Section, GetParam().Key, "x"), Inifiles::EIniFileException);
  EXPECT_EQ(Written(ini), before);
  EXPECT_FALSE(ini.ValueExists(GetParam().Section, GetParam().Key));
}

// These names would not read back as themselves. A key a=b would split at its first equals sign
// into key a, a leading or trailing blank would be trimmed away, ;k and #k would turn into
// comments, and a line end would cut the line in two.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnstorableName,
    testing::Values(TBadNameCase{"SectionBracket", "a]b", "k"}, TBadNameCase{"SectionLf", "a\nb", "k"},
                    TBadNameCase{"SectionCr", "a\r", "k"}, TBadNameCase{"SectionLeadingBlank", " S", "k"},
                    TBadNameCase{"SectionTrailingTab", "S\t", "k"}, TBadNameCase{"KeyEquals", "S", "a=b"},
                    TBadNameCase{"KeyLf", "S", "a\n"}, TBadNameCase{"KeyLeadingBlank", "S", " k"},
                    TBadNameCase{"KeyTrailingBlank", "S", "k "}, TBadNameCase{"KeySemicolon", "S", ";k"},
                    TBadNameCase{"KeyHash", "S", "#k"}, TBadNameCase{"KeyBracket", "S", "[k"},
                    TBadNameCase{"KeyInNewSection", "T", "a=b"}),
    [](const auto& param) { return std::string(param.param.Name); });

// "[k=v" is a key line, but given a value with ']' it would read back as a section.
TEST(TMemIniFile, KeyWithABracketThatTheFileHoldsIsRefusedToo) {
  const std::string before = "[S]\r\n[k=v\r\n";
  TDocFile file(before);
  TMemIniFile ini(file.Path().c_str());
  // Shows that the key is readable from the file, so the refusal below concerns writing only.
  ASSERT_EQ(ini.ReadString("S", "[k", "").str(), "v");
  EXPECT_THROW(ini.WriteString("S", "[K", "x]"), Inifiles::EIniFileException);
  EXPECT_EQ(Written(ini), before);
  // A refused write must not block later ones. "k" is a different key from "[k", so it is added as
  // a new line after it.
  ini.WriteString("S", "k", "plain");
  EXPECT_EQ(Written(ini), before + "k=plain\r\n");
}

// ---- whole files ----

class NoOpSave : public testing::TestWithParam<const char*> {};

// The fixture is copied to a scratch file first, as UpdateFile writes to the path the document was
// opened with. Byte equality requires a fixture with CR LF after every line, the last one
// included, because that is how a save ends lines.
TEST_P(NoOpSave, GivesBackACrLfFileByteForByte) {
  const std::string original = ReadBytes(DataDir + GetParam());
  TDocFile file(original);
  TMemIniFile ini(file.Path().c_str());
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), original);
}

// The merged fixture is also the expected result of a merge below, so this shows that saving such
// a result once more changes nothing.
INSTANTIATE_TEST_SUITE_P(Fixtures, NoOpSave,
                         testing::Values("complete.ini", "partial.ini", "foreign.ini", "foreign-merged.ini"));

TEST(TMemIniFile, NoOpSaveOfMixedLineEndsEndsEveryLineInCrLf) {
  TDocFile file(ReadBytes(DataDir + "mixed-line-ends.ini"));
  TMemIniFile ini(file.Path().c_str());
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), "[A]\r\nx=1\r\ny=2\r\nz=3\r\n\r\n[B]\r\nw=4\r\n");
  // Reads after the save, to show that the document remains usable once its text has been written
  // out.
  EXPECT_EQ(ini.ReadString("A", "z", "").str(), "3");
  EXPECT_EQ(ini.ReadString("B", "w", "").str(), "4");
}

// What the component's save does: every text written into whatever the file held before.
class MergeIntoFixture : public testing::TestWithParam<const char*> {};

// The expected file fixes the position of added keys as well as the bytes that were there before,
// so a new key in the wrong place fails too.
TEST_P(MergeIntoFixture, KeepsEveryForeignByte) {
  TMemIniFile source((DataDir + "complete.ini").c_str());
  TDocFile file(ReadBytes(DataDir + GetParam() + ".ini"));
  TMemIniFile ini(file.Path().c_str());
  Classes::TStringList sections, keys;
  source.ReadSections(sections);
  for (const AnsiString& section : sections) {
    source.ReadSection(section, keys);
    // The section and key names come from the source document, and its values are read decoded, so
    // WriteString decides anew whether each needs quotes. Keys already in the target keep their
    // own spelling and place.
    for (const AnsiString& key : keys) ini.WriteString(section, key, source.ReadString(section, key, ""));
  }
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), ReadBytes(DataDir + GetParam() + "-merged.ini"));
}

// The parameter is a stem: "partial" reads partial.ini and compares with partial-merged.ini.
INSTANTIATE_TEST_SUITE_P(Fixtures, MergeIntoFixture, testing::Values("partial", "foreign"));

TEST(TMemIniFile, GetStringsGivesTheSavedLinesAndSetStringsReplacesTheDocument) {
  TDocFile file(ReadBytes(DataDir + "foreign.ini"));
  TMemIniFile ini(file.Path().c_str());
  ini.WriteString("Texts", "BtnOK", "OK");
  ini.WriteString("New", "k", " v");
  Classes::TStringList lines;
  // Must be gone after GetStrings; if the list were only appended to, its text would not equal the
  // file's bytes.
  lines.Add("stale");
  // Taken before the save, so the comparison shows that GetStrings already includes unsaved writes
  // in the form they will have on disk.
  ini.GetStrings(lines);
  ini.UpdateFile();
  EXPECT_EQ(lines.Text().str(), file.Bytes());

  Classes::TStringList replacement;
  replacement.Add("; replaced");
  replacement.Add("[Texts]");
  replacement.Add("BtnOK = Fine");
  replacement.Add("two=a\nb=c");  // becomes two lines, as the file would
  ini.SetStrings(replacement);
  EXPECT_EQ(ini.ReadString("texts", "btnok", "").str(), "Fine");
  EXPECT_EQ(ini.ReadString("Texts", "b", "").str(), "c");
  // Both names belonged to the replaced document, one added by a write and one looked for from the
  // fixture; nothing may be found through the old content.
  EXPECT_FALSE(ini.SectionExists("New"));
  EXPECT_FALSE(ini.ValueExists("Other", "Key"));
  EXPECT_EQ(Written(ini), "; replaced\r\n[Texts]\r\nBtnOK = Fine\r\ntwo=a\r\nb=c\r\n");
  // SetStrings replaces the content but not the path, so the save that follows still goes to the
  // original file.
  EXPECT_EQ(ini.FileName().str(), file.Path());
  ini.UpdateFile();
  EXPECT_EQ(file.Bytes(), "; replaced\r\n[Texts]\r\nBtnOK = Fine\r\ntwo=a\r\nb=c\r\n");
}

TEST(TMemIniFile, LongLinesAndManyKeysInALargeFile) {
  // 20,000 lines read, then 1096 keys added to one section of it: everything in place.
  std::string text;
  // Values are s * 1000 + k, so with k below 199 no two sections share one: section 57, key 123
  // holds 57123. A look-up that lands in the wrong section is therefore noticed.
  for (int s = 0; s < 100; ++s) {
    text += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 199; ++k) text += "Key" + std::to_string(k) + "=value " + std::to_string(s * 1000 + k) + "\r\n";
  }
  const std::string longValue(300000, '\xE4');
  text += "[Long]\r\nk=" + longValue + "\r\n";
  TDocFile file(text);
  TMemIniFile ini(file.Path().c_str());
  EXPECT_EQ(ini.ReadString("section57", "key123", "").str(), "value 57123");
  EXPECT_EQ(ini.ReadString("Long", "k", "").str(), longValue);
  for (int k = 0; k < 1096; ++k) ini.WriteString("Section50", "New" + std::to_string(k), "n" + std::to_string(k));
  ini.UpdateFile();

  std::string expected;
  for (int s = 0; s < 100; ++s) {
    expected += "[Section" + std::to_string(s) + "]\r\n";
    for (int k = 0; k < 199; ++k)
      expected += "Key" + std::to_string(k) + "=value " + std::to_string(s * 1000 + k) + "\r\n";
    // The added keys belong after Key198 of section 50 and before the header of section 51, in the
    // order they were written.
    if (s == 50)
      for (int k = 0; k < 1096; ++k) expected += "New" + std::to_string(k) + "=n" + std::to_string(k) + "\r\n";
  }
  expected += "[Long]\r\nk=" + longValue + "\r\n";
  EXPECT_EQ(file.Bytes(), expected);
}

// ---- the file behind the document ----

TEST(TMemIniFile, AbsentFileIsAnEmptyDocumentThatSavingCreates) {
  TScratchDir dir;
  const std::string path = dir.File("new.ini");
  TMemIniFile ini(path.c_str());
  EXPECT_EQ(Written(ini), "");
  // Opening a document on an absent path must not create the file; only UpdateFile does.
  EXPECT_FALSE(fs::exists(path));
  ini.WriteString("Texts", "BtnOK", "OK");
  ini.UpdateFile();
  EXPECT_EQ(ReadBytes(path), "[Texts]\r\nBtnOK=OK\r\n");
}

TEST(TMemIniFile, EmptyPathIsBoundToNoFile) {
  TMemIniFile ini("");
  ini.WriteString("S", "k", "v");
  EXPECT_EQ(ini.ReadString("S", "k", "").str(), "v");
  try {
    ini.UpdateFile();
    // Reached only if UpdateFile returns normally, which would hide that nothing was saved.
    FAIL() << "no exception";
  } catch (const Classes::EFCreateError& e) {
    EXPECT_THAT(e.Message().str(), HasSubstr("bound to no file"));
  }
}

TEST(TMemIniFile, DirectoryAsPathHoldsNothing) {
  TScratchDir dir;
  const std::string path = dir.File("folder.ini");
  fs::create_directory(path);
  // Puts a readable INI file inside the directory, so an empty result also shows that the
  // directory's content is not picked up.
  WriteBytes(dir.File("folder.ini/x.ini"), "[S]\r\nk=v\r\n");
  const TMemIniFile ini(path.c_str());
  Classes::TStringList lines;
  ini.GetStrings(lines);
  EXPECT_EQ(lines.Count(), 0);
}

TEST(TMemIniFile, FailedSaveLeavesTheFileAndTheDocument) {
  const std::string before = "[S]\r\nk=old\r\n";
  TDocFile file(before);
  TMemIniFile ini(file.Path().c_str());
  ini.WriteString("S", "k", "new");
  TFaultyOps ops;
  ops.FailKind = TCall::Write;
  ops.FailAt = 1;
  ops.FailErrno = ENOSPC;
  {
    // The failing operations apply only while this scope lives. It must end before the second
    // UpdateFile, which is expected to succeed.
    Fileio::TFileSystemOpsScope scope(ops);
    try {
      ini.UpdateFile();
      FAIL() << "no exception";
    } catch (const Classes::EFCreateError& e) {
      // The message has to name both the file and the system's reason, here a full disk, so a user
      // can tell what went wrong and where.
      EXPECT_THAT(e.Message().str(), HasSubstr(file.Path()));
      EXPECT_THAT(e.Message().str(), HasSubstr(Sysutils::SysErrorMessage(ENOSPC).str()));
    }
  }
  // The old content must survive whole: a save that emptied the file before writing would fail
  // here.
  EXPECT_EQ(file.Bytes(), before);
  ini.UpdateFile();  // the document is intact: a later save succeeds
  EXPECT_EQ(file.Bytes(), "[S]\r\nk=new\r\n");
}

TEST(TMemIniFile, MovedDocumentKeepsItsContent) {
  TDocFile file("[S]\r\nshort=v\r\n");
  TMemIniFile a(file.Path().c_str());
  // Leaves one key from the file and one that exists only in memory, so the move has to carry both
  // kinds of text along with the path.
  a.WriteString("S", "n", "1");
  TMemIniFile b(std::move(a));
  EXPECT_EQ(b.ReadString("s", "SHORT", "").str(), "v");
  EXPECT_EQ(b.ReadString("S", "n", "").str(), "1");
  EXPECT_EQ(b.FileName().str(), file.Path());
}

}  // namespace

// A document destroyed at the end of its thread, after the blocks the thread keeps for its next
// documents are gone (a thread-local one made before the thread's first write): its own blocks
// are freed, nothing kept is touched (AddressSanitizer sees it in CI).
TEST(TMemIniFile, ADocumentThatOutlivesItsThreadsKeptBlocksFreesItsOwn) {
  // Declared outside the worker, since the document is destroyed with its thread and could not be
  // asked afterwards.
  std::string written;
  std::thread worker([&written] {
    thread_local Inifiles::TMemIniFile ini("");  // constructed before the first write of the thread
    // The values alone come to 60,000 bytes, and the names differ, so the document holds a good
    // deal of written text when the thread ends.
    for (int i = 0; i < 2000; ++i) ini.WriteString("s", "k" + std::to_string(i), std::string(30, 'v'));
    written = ini.ReadString("s", "k1999", "-").str();
  });
  // The join comes before the string is read: it orders the worker's assignment before the
  // comparison and lets the thread-local document be destroyed within the test.
  worker.join();
  EXPECT_EQ(written, std::string(30, 'v'));
}
