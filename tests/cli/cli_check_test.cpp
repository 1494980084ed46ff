// `check` on one small fixture per kind of problem: the exit status, how many problems, and the
// findings with their line numbers.
#include "LumaroPrintSys3Catalogue.h"
#include "ToolRunner.h"
#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/codepage/CodePage.h"
#include "engine/preview/Fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using ::testing::HasSubstr;

// One fixture and what check must print for it. The test puts the fixture's name in front of
// Problems and Findings before it looks for them in the output.
struct TCheckCase {
  const char* Fixture;
  int Exit;
  const char* Problems;  // the closing line's count, "no problems" or "N problem(s)"
  std::vector<std::string> Findings;
};

// GoogleTest calls this to show the case in a failure instead of dumping the struct's bytes.
void PrintTo(const TCheckCase& c, std::ostream* os) { *os << c.Fixture; }

class CheckFindingTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(CheckFindingTest, ReportsTheProblemWithItsLineAndNothingElse) {
  const TCheckCase& c = GetParam();
  // Running in the fixtures' folder lets the bare file name be the argument. check prints that
  // name in front of its findings, as the expected strings have it.
  const LumaroTest::TToolRun run = LumaroTest::RunTool({"check", c.Fixture}, LumaroTest::CliData());
  EXPECT_EQ(run.Exit, c.Exit) << run.Out;
  EXPECT_EQ(run.Err, "");
  // The ": " in front and the line break behind make the count exact: "1 problem" matches neither
  // "11 problems" nor "1 problems". With the count fixed, a finding that the table does not list
  // fails the case too.
  EXPECT_THAT(run.Out, HasSubstr(std::string(c.Fixture) + ": " + c.Problems + "\n"));
  for (const std::string& finding : c.Findings) EXPECT_THAT(run.Out, HasSubstr(std::string(c.Fixture) + finding));
}

const TCheckCase CheckCases[] = {
    {"clean.ini", 0, "no problems", {": 1096 texts: 7 translated, 1088 missing, 1 left equal to the default\n"}},
    {"lf-endings.ini", 0, "no problems", {": 1096 texts: 2 translated, 1094 missing, 0 left equal"}},
    {"empty-value.ini",
     1,
     "2 problems",
     {": 1096 texts: 1 translated, 1093 missing, 0 left equal to the default, 2 empty\n",
      ":2: sdxBtnOK: the text is empty, so the library shows nothing where its own text is \"OK\"",
      ":4: sdxBtnHelp: the text is empty, so the library shows nothing where its own text is \"&Help\""}},
    {"literal-escape.ini",
     1,
     "1 problem",
     {":2: sdxOutsideMarginsMessage: \\n and \\r mean a line break only in a value written in double quotes"}},
    {"unclosed-quote.ini",
     1,
     "2 problems",
     {":2: sdxCloneStyleCaptionPrefix: the value opens a double quote it never closes",
      ":2: sdxCloneStyleCaptionPrefix: white space at the end differs"}},
    {"unknown-key.ini",
     1,
     "3 problems",
     {":3: unknown key sdxBtnOk2 (did you mean sdxBtnOK?)\n",
      ":4: unknown key sdxBtnCancle (did you mean sdxBtnCancel?)\n",
      ":5: unknown key completelyUnrelated: the component does not read it\n"}},
    {"case-key.ini",
     1,
     "1 problem",
     {":2: key SDXBTNCANCEL differs from the catalogue key sdxBtnCancel only in letter case: this component reads "
      "it, other tools may not\n",
      ": 1096 texts: 1 translated"}},
    {"duplicate-key.ini",
     1,
     "3 problems",
     {":4: duplicate key sdxbtncancel: the component reads the first, on line 2, and ignores this one\n",
      ":4: key sdxbtncancel differs from the catalogue key sdxBtnCancel only in letter case",
      ":5: duplicate key sdxBtnCancel: the component reads the first, on line 2, and ignores this one\n"}},
    {"accelerator.ini",
     1,
     "5 problems",
     {":2: sdxBtnHelp: accelerator marks '&' differ: 1 in the default, 0 in the translation",
      ":3: sdxBtnOK: accelerator marks '&' differ: 0 in the default, 1 in the translation",
      // The mark the library's "OK" lacks reaches what its "Pr&operties..." and "P&ortrait" do.
      ":3: sdxBtnOK: accelerator \"o\" of \"&OK\" is also that of sdxBtnProperties (the library's "
      "\"Pr&operties...\") in the print window: the same Alt key reaches both; give one of them another letter\n",
      ":3: sdxBtnOK: accelerator \"o\" of \"&OK\" is also that of sdxPortrait (the library's \"P&ortrait\") in "
      "the pagesetup window",
      ":4: sdxBtnApply: accelerator marks '&' differ: 1 in the default, 0 in the translation"}},
    {"placeholder.ini",
     1,
     "3 problems",
     {":2: sdxDTFormatsChangeDefaultFormat: placeholders differ: the default has %s, %s, the translation %s\n",
      ":3: sdxCyclicIDReferences: placeholders differ: the default has %d, %d, the translation %s, %d\n",
      ":4: sdxBuildingReport: a '%' that starts no placeholder, at character 27 of the text"}},
    {"whitespace.ini",
     1,
     "2 problems",
     {":2: sdxCopyOfItem: white space at the end differs: \" \" in the default, none in the translation (blanks "
      "around a value are dropped unless it is written in double quotes)\n",
      ":3: sdxBtnCancel: white space at the start differs: none in the default, \" \" in the translation\n"}},
    {"malformed-line.ini",
     1,
     "3 problems",
     {":3: this line is neither a section header, a key line, a comment nor blank: \"this line has no equals sign\"\n",
      ":4: this line is neither a section header, a key line, a comment nor blank: \"[unclosed section\"\n",
      ":5: this line is neither a section header, a key line, a comment nor blank: \"\\x01 control byte and "
      "\xC3\xA9\"\n"}},
    {"empty-key.ini", 1, "1 problem", {":2: a key line without a key: \"=Abbrechen\"\n"}},
    {"bom-utf8.ini",
     1,
     "1 problem",
     {": the file starts with a UTF-8 byte-order mark: the section header on line 1 is not recognised, so no text of "
      "this file is read",
      ": 1096 texts: 0 translated, 1096 missing"}},
    {"utf16le.ini",
     1,
     "1 problem",
     {": the file is UTF-16 (little-endian, with a byte-order mark), but the component reads 8-bit text, so no text "
      "of this file is read: it must be converted, e.g. with lumaro-ps3 convert --from UTF-16 --to WINDOWS-1252\n"}},
    {"utf16le-nobom.ini", 1, "1 problem", {": the file is UTF-16 (little-endian)"}},
    {"utf8-in-cp1252.ini",
     1,
     "1 problem",
     {":3: looks like UTF-8: \"Schlie\xC3\x83\xC5\xB8"
      "en\" in WINDOWS-1252 (and 1 more line like it): convert with "
      "lumaro-ps3 convert --from UTF-8 --to WINDOWS-1252\n"}},
    {"undefined-byte.ini",
     1,
     "1 problem",
     {":3: sdxBtnClose: byte 0x81 (column 19) is not defined in WINDOWS-1252 (and 2 more on this line)\n"}},
    {"missing-section.ini",
     1,
     "2 problems",
     {": the file has no section [ExpPrintingSystem3]: the component reads no text of it\n",
      ":2: sdxBtnCancel and 2 more catalogue keys are in section [ExpPrintingSystem]: the component reads texts only "
      "from [ExpPrintingSystem3]\n"}},
    {"other-section.ini", 1, "1 problem", {":4: sdxBtnClose and 1 more catalogue key are in section [Strings]"}},
    {"before-section.ini",
     1,
     "2 problems",
     {":1: sdxBtnCancel is before the first section header: the component reads texts only from "
      "[ExpPrintingSystem3]\n",
      ":2: key notInCatalogue comes before the first section header: it is not read\n"}},
    {"duplicate-section.ini",
     1,
     "2 problems",
     {":3: section [ExpPrintingSystem3] again (first on line 1): the component reads only the first",
      ":4: sdxBtnClose and 1 more catalogue key are in the repeated section [ExpPrintingSystem3] of line 3",
      ": 1096 texts: 1 translated, 1095 missing"}},
    {"section-case.ini",
     1,
     "1 problem",
     {":1: section [expprintingsystem3] differs from [ExpPrintingSystem3] only in letter case",
      ": 1096 texts: 1 translated"}},
};

// Test names may hold letters, digits and underscores, so lf-endings.ini becomes lf_endings_ini.
// Two fixtures that differ only in other characters would get the same name, which GoogleTest
// refuses.
INSTANTIATE_TEST_SUITE_P(Cli, CheckFindingTest, ::testing::ValuesIn(CheckCases), [](const auto& param) {
  std::string name = param.param.Fixture;
  // The cast matters for bytes above 0x7F: std::isalnum is undefined for negative values other
  // than EOF, and char may be signed.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

TEST(CheckAreas, CountsEachTextInTheAreaThatHoldsIt) {
  // clean.ini translates four button captions (and keeps "OK"), so only that area and three others
  // show anything but missing texts.
  const LumaroTest::TToolRun run = LumaroTest::RunTool({"check", "clean.ini"}, LumaroTest::CliData());
  // The heading and two rows are matched as one piece, so their order and column widths count as
  // well. Each row adds up to its Texts: 4 + 42 + 1 + 0 = 47 and 0 + 37 + 0 + 0 = 37. The other 3
  // of the file's 7 translated texts belong to other areas.
  EXPECT_THAT(
      run.Out,
      HasSubstr("\n  Texts  Translated  Missing  Equal  Empty  Area\n"
                "     47           4       42      1      0  Button captions\n"
                "     37           0       37      0      0  Reports, report title, sources and compositions\n"));
}

}  // namespace

namespace {

// Each suggestion costs a distance to every catalogue key of about its length, so only the first
// unknown keys get one; every unknown key is still reported.
TEST(CheckSuggestions, OnlyTheFirstUnknownKeysGetOneButEveryOneIsReported) {
  // This key of 100003 bytes comes first: it is unknown, has no near neighbour in the catalogue
  // and yet takes one of the places for suggestions.
  std::string content = "[ExpPrintingSystem3]\r\nsdx" + std::string(100000, 'x') + "=long\r\n";
  // Two letters make 250 different keys, so none repeats another: i = 0 gives "aa", i = 27 "bb", i
  // = 249 "pj". Each is sdxBtnCancel plus two letters, near enough for a suggestion.
  for (int i = 0; i < 250; ++i)
    content += "sdxBtnCancel" + std::string(1, static_cast<char>('a' + i % 26)) +
               std::string(1, static_cast<char>('a' + i / 26)) + "=Abbrechen\r\n";
  const Engine::CodePage::TCodePage cp("WINDOWS-1252");
  const Lumaroprintsys3::TLumaroPrintSys3 fresh(nullptr);
  // The default texts in catalogue order, one for each entry, read from a newly made object
  // through the entries' member pointers.
  std::vector<System::AnsiString> defaults;
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) defaults.push_back(fresh.*e.Text);

  const Engine::Check::TCheckReport report = Engine::Check::CheckTranslation("many.ini", content, cp, defaults);
  std::vector<std::string> suggestions;
  for (const Engine::Check::TFinding& f : report.Findings)
    if (f.Kind == "unknown-key") suggestions.push_back(f.Suggestion);
  // 251 is the long key plus the 250 short ones, so the keys past the limit are reported too.
  ASSERT_EQ(suggestions.size(), 251u);
  EXPECT_EQ(suggestions[0], "") << "no catalogue key is near a key of 100003 bytes";
  // The first 200 unknown keys are tried. The long one uses up the first place without a result,
  // which leaves 199 for the short ones, at indexes 1 to 199.
  EXPECT_EQ(std::count(suggestions.begin(), suggestions.end(), "sdxBtnCancel"), 199);
  EXPECT_EQ(suggestions[199], "sdxBtnCancel");
  // Index 200 is the first past the limit: its key is as near to sdxBtnCancel as the one before
  // it, but gets nothing.
  EXPECT_EQ(suggestions[200], "");
  EXPECT_EQ(suggestions[250], "");
}

TEST(CheckOptions, QuietPrintsOnlyTheProblemsAndJsonListsTheKeysByState) {
  const LumaroTest::TToolRun quiet =
      LumaroTest::RunTool({"check", "--quiet", "empty-value.ini"}, LumaroTest::CliData());
  EXPECT_EQ(quiet.Exit, 1);
  // One line for each of the two empty texts. A summary or a table of areas would add lines, and
  // the next check shows that nothing comes before the findings.
  EXPECT_EQ(std::count(quiet.Out.begin(), quiet.Out.end(), '\n'), 2) << quiet.Out;
  EXPECT_THAT(quiet.Out, ::testing::StartsWith("empty-value.ini:2: sdxBtnOK: the text is empty"));
  // -q is the short form. Without problems nothing at all is printed, and the exit status alone
  // tells the result.
  const LumaroTest::TToolRun clean = LumaroTest::RunTool({"check", "-q", "clean.ini"}, LumaroTest::CliData());
  EXPECT_EQ(clean.Exit, 0);
  EXPECT_EQ(clean.Out, "");

  const LumaroTest::TToolRun json = LumaroTest::RunTool({"check", "--json", "empty-value.ini"}, LumaroTest::CliData());
  // Matching on to the closing brace shows that "empty" is the last of the counts.
  EXPECT_THAT(json.Out, HasSubstr("\n    \"empty\": 2\n  },\n"));
  // Lists with no keys are written as [] on one line, others with one key on each line.
  EXPECT_THAT(json.Out,
              HasSubstr("\n    \"equal\": [],\n    \"empty\": [\n      \"sdxBtnOK\",\n      \"sdxBtnHelp\"\n    ]\n"));
  // Every catalogue key but the three the file holds, in catalogue order.
  const std::size_t missing = json.Out.find("\"missing\": [\n      \"sdxBtnOKAccelerated\",\n      \"sdxBtnClose\",\n");
  // This has to be an ASSERT: with npos the search and the iterators below would start outside the
  // text.
  ASSERT_NE(missing, std::string::npos);
  // The first ] after the start of the list closes it, since keys hold no brackets.
  const std::size_t end = json.Out.find(']', missing);
  // Commas stand only between keys: 1096 texts less the 3 in the file leave 1093 keys, and these
  // need 1092 commas.
  EXPECT_EQ(std::count(json.Out.begin() + static_cast<std::ptrdiff_t>(missing),
                       json.Out.begin() + static_cast<std::ptrdiff_t>(end), ','),
            1093 - 1);
}

}  // namespace

namespace {

// Which other encoding check says a shipped file looks like, read in a given code page, with one
// key's value replaced by other bytes.
struct TEncodingCase {
  const char* File;  // examples/translations
  const char* CodePage;
  const char* Key;      // nullptr: the file as shipped
  // Put in as it stands, so it may be in another encoding than the rest of the file. It is not
  // used when Key is nullptr.
  std::string Value;    // the key's new value, bytes
  // File name and line number are left out, as the comparison starts after them. This also sets
  // how many warnings EightBitWarnings has to give: one, or none for nullptr.
  const char* Finding;  // the one "looks like" finding, from ": looks like" on, whole; nullptr: none
};

void PrintTo(const TEncodingCase& c, std::ostream* os) { *os << c.File << " in " << c.CodePage; }

class EncodingJudgementTest : public ::testing::TestWithParam<TEncodingCase> {};

// The case's file, with its key's value replaced; empty when the file has no such key line.
std::string ContentOf(const TEncodingCase& c) {
  std::string content = LumaroTest::ReadBytes(LumaroTest::SourceDir() / "examples/translations" / c.File);
  if (!c.Key) return content;
  // The line break in front and the = behind keep the search from stopping at a longer key that
  // contains this one. A key on the very first line would not be found.
  const std::size_t at = content.find("\n" + std::string(c.Key) + "=");
  if (at == std::string::npos) return {};
  // The 2 stands for the line break and the =. For sdxBtnClose, 11 characters long, the value
  // starts at at + 13.
  const std::size_t value = at + std::string(c.Key).size() + 2;
  // Replaces up to the next CR and leaves the line end in place. The file therefore needs CR LF:
  // with LF alone, the lines after the value would go too. On a last line without CR the count
  // becomes huge, and replace stops at the end of the text.
  return content.replace(value, content.find('\r', value) - value, c.Value);
}

TEST_P(EncodingJudgementTest, SaysUtf8OnlyOfUtf8LinesAndNamesTheDoubleByteCodePages) {
  const TEncodingCase& c = GetParam();
  const std::string content = ContentOf(c);
  // ContentOf signals a missing key with an empty text. Stopping here keeps an empty file from
  // passing the cases that expect no finding.
  ASSERT_FALSE(content.empty()) << "no line " << c.Key << "= in " << c.File;
  const LumaroTest::TScratchDir dir;
  LumaroTest::WriteBytes(dir / "t.ini", content);
  const LumaroTest::TToolRun run = LumaroTest::RunTool({"check", "-q", "--codepage", c.CodePage, "t.ini"}, dir.Path());
  std::vector<std::string> found;
  // Cuts each match from ": looks like " to the end of its line, without the line break; searching
  // again from at + 1 moves on past it. Findings of other kinds are passed over, and the exit
  // status is not compared.
  for (std::size_t at = run.Out.find(": looks like "); at != std::string::npos;
       at = run.Out.find(": looks like ", at + 1))
    found.push_back(run.Out.substr(at, run.Out.find('\n', at) - at));
  if (!c.Finding) {
    EXPECT_THAT(found, ::testing::IsEmpty());
  } else {
    // ASSERT ends the test on a wrong count, since found[0] would be out of range for an empty
    // list.
    ASSERT_EQ(found.size(), 1u) << run.Out;
    EXPECT_EQ(found[0], c.Finding);
  }
}

// The warning commands give before they export, update or convert: the same judgement, though most
// files are spared the whole check.
TEST_P(EncodingJudgementTest, WarningsBeforeWritingAreCheckFindingsOfTheSameKind) {
  const TEncodingCase& c = GetParam();
  const std::string content = ContentOf(c);
  ASSERT_FALSE(content.empty()) << "no line " << c.Key << "= in " << c.File;
  const Engine::CodePage::TCodePage cp(c.CodePage);
  std::vector<std::string> expected;
  // Here the library is called in the test's own process on the text in memory, so the code page
  // is given as a TCodePage and not as an option.
  const Engine::Check::TCheckReport report =
      Engine::Check::CheckTranslation("t.ini", content, cp, Engine::Readable::DefaultTexts());
  // The two kinds that correspond to the "looks like" findings; others are left out before the
  // comparison.
  for (const Engine::Check::TFinding& f : report.Findings)
    if (f.Kind == "utf8" || f.Kind == "double-byte") expected.push_back(Engine::Check::FormatFinding("t.ini", f));
  const std::vector<std::string> warnings = Engine::Readable::EightBitWarnings("t.ini", content, cp);
  // The first count ties the warnings to the table, the second to check's own findings. The loop
  // below uses one index for both lists, so it needs them equally long.
  ASSERT_EQ(warnings.size(), c.Finding ? 1u : 0u);
  ASSERT_EQ(warnings.size(), expected.size());
  // A warning has to start with the formatted finding less its last character, and may say more
  // after it.
  for (std::size_t i = 0; i < warnings.size(); ++i)
    EXPECT_THAT(warnings[i], ::testing::StartsWith(expected[i].substr(0, expected[i].size() - 1)));
}

// A shipped file read in its own code page must give no finding. Expected texts are in UTF-8, as
// check prints them: the bytes C3 9F of a UTF-8 ß, read as WINDOWS-1252, are Ã and Ÿ, which are
// printed as C3 83 C5 B8. The code page is given in lower case in many cases, but the finding
// names it in capitals.
const TEncodingCase EncodingCases[] = {
    // The zoom dialog's Polish font sample: its "óŚśŻ" is F3 8C 9C AF, well-formed UTF-8.
    {"pl.ini", "windows-1250", "sdxZoomDlgFontPreviewString",
     "Aa\xA5\xB9\xC6\xE6\xCA\xEA\xA3\xB3\xD3\xF3\x8C\x9C\xAF\xBF", nullptr},
    {"pl.ini", "windows-1250", nullptr, "", nullptr},
    {"ru.ini", "windows-1251", nullptr, "", nullptr},
    {"de.ini", "windows-1252", nullptr, "", nullptr},
    {"ja.ini", "CP932", nullptr, "", nullptr},
    {"zh-CN.ini", "CP936", nullptr, "", nullptr},
    // A UTF-8 line among real 8-bit ones.
    {"de.ini", "windows-1252", "sdxBtnClose",
     "Schlie\xC3\x9F"
     "en",
     ": looks like UTF-8: \"Schlie\xC3\x83\xC5\xB8"
     "en\" in WINDOWS-1252: convert with lumaro-ps3 convert --from "
     "UTF-8 --to WINDOWS-1252"},
    {"pl.ini", "windows-1250", "sdxBtnClose",
     "Zamknij \xC5\xBC"
     "e",
     ": looks like UTF-8: \"Zamknij \xC4\xB9\xC4\xBD"
     "e\" in WINDOWS-1250: convert with lumaro-ps3 convert --from "
     "UTF-8 --to WINDOWS-1250"},
    {"ru.ini", "windows-1251", "sdxBtnClose", "\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C",
     ": looks like UTF-8: \"Р—Р°РєСЂС‹С‚СЊ\" in WINDOWS-1251: convert with lumaro-ps3 convert --from UTF-8 --to "
     "WINDOWS-1251"},
    // Double-byte files read as 8-bit text: never the advice to convert from UTF-8.
    {"ja.ini", "windows-1252", nullptr, "",
     ": looks like a double-byte code page: \"\xC6\x92L\xC6\x92\xC6\x92\xC6\x92\xE2\x80\x9C\xC6\x92Z\xC6\x92\xE2\x80"
     "\xB9\" in WINDOWS-1252 (and 1053 more lines like it): give the file's code page, e.g. --codepage CP932 or "
     "--codepage CP936"},
    {"zh-CN.ini", "windows-1252", nullptr, "",
     ": looks like a double-byte code page: \"\xC3\x88\xC2\xB7\xC2\xB6\xC2\xA8\" in WINDOWS-1252 (and 1056 more lines "
     "like it): give the file's code page, e.g. --codepage CP936"},
    {"zh-CN.ini", "windows-1251", nullptr, "",
     ": looks like a double-byte code page: \"И·¶Ё\" in WINDOWS-1251 (and 1056 more lines like it): give the file's "
     "code page, e.g. --codepage CP936"},
};

// No name function is given, so GoogleTest numbers the cases. Names made from file and code page
// would clash, as pl.ini in windows-1250 occurs three times. Each case runs through both tests of
// the class.
INSTANTIATE_TEST_SUITE_P(ShippedFiles, EncodingJudgementTest, ::testing::ValuesIn(EncodingCases));

}  // namespace

namespace {

// The fit estimate beside the width Chromium lays the text out in on the preview page (11 px
// Liberation Sans; IPAGothic and WenQuanYi Micro Hei for Japanese and Chinese), for texts of the
// shipped translations: within 8 % in every script.
struct TWidthCase {
  const char* Text;  // UTF-8, as in the file
  double Measured;   // px, accelerator marks dropped
};

// Shows the text itself in a failure, in UTF-8 and with its marks.
void PrintTo(const TWidthCase& c, std::ostream* os) { *os << c.Text; }

class FitEstimateTest : public ::testing::TestWithParam<TWidthCase> {};

TEST_P(FitEstimateTest, IsCloseToTheBrowsersWidth) {
  const TWidthCase& c = GetParam();
  // The tolerance is a share of the measured width, so short texts get less room in pixels: for
  // 48.92 it is about 3.9, which allows 45.0 to 52.8.
  EXPECT_NEAR(Engine::Fit::EstimatedWidth(c.Text), c.Measured, 0.08 * c.Measured);
}

// The texts keep their & marks while Measured leaves them out, so the estimate has to handle marks
// as well as letters. Latin, Cyrillic, Japanese and Chinese all occur, some mixed with ASCII as in
// "(&W)...", so a wrong width for one script shows up in its own cases.
const TWidthCase WidthCases[] = {
    {"&Schlie\xC3\x9F"
     "en",
     48.92},
    {"Seite &einrichten...", 85.02},
    {"&Bez wype\xC5\x82nienia", 79.5},
    {"Podawanie r\xC4\x99"
     "czne",
     90.52},
    {"\xD0\x9F\xD0\xB0\xD1\x80\xD0\xB0\xD0\xBC\xD0\xB5\xD1\x82\xD1\x80\xD1\x8B \xD1\x81\xD1\x82\xD1\x80\xD0\xB0\xD0\xBD"
     "\xD0\xB8\xD1\x86\xD1\x8B...",
     120.08},  // Параметры страницы...
    {"\xD0\x9F\xD0\xBE\xD0\xBB\xD1\x83\xD0\xB6\xD0\xB8\xD1\x80\xD0\xBD\xD1\x8B\xD0\xB9", 65.58},  // Полужирный
    {"\xD0\x92\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\xD0\xBA\xD0\xB0 2", 51.58},                        // Вкладка 2
    {"&\xD0\x97\xD0\xB0\xD0\xBA\xD1\x80\xD1\x8B\xD1\x82\xD1\x8C", 42.38},                         // &Закрыть
    {"\xE3\x83\x8D\xE3\x83\x83\xE3\x83\x88\xE3\x83\xAF\xE3\x83\xBC\xE3\x82\xAF(&W)...", 92.91},  // ネットワーク(&W)...
    {"\xE3\x81\x99\xE3\x81\xB9\xE3\x81\xA6(&A)", 47.69},                                         // すべて(&A)
    {"\xE3\x82\xAD\xE3\x83\xA3\xE3\x83\xB3\xE3\x82\xBB\xE3\x83\xAB", 55.0},                      // キャンセル
    {"\xE9\x80\x89\xE9\xA1\xB9\xE5\x8D\xA1 2", 42.19},                                           // 选项卡 2
    {"\xE5\xA4\x8D\xE5\x88\xB6(&C)", 37.3},                                                      // 复制(&C)
};

// The cases are numbered here too: most of the texts hold spaces, marks or letters that a test
// name may not contain.
INSTANTIATE_TEST_SUITE_P(ShippedTexts, FitEstimateTest, ::testing::ValuesIn(WidthCases));

}  // namespace
