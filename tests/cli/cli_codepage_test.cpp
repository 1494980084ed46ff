// The code page a translation file is read in when --codepage is not given: the Windows ANSI code
// page of the language the file is named for, else windows-1252.
#include "ToolRunner.h"

#include "TerminalFrames.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Exchange.h"
#include "engine/support/Errors.h"

#include "IniFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Holds the shipped .ini files and their codepages.tsv. The two apply runs below also use this
// folder as their working directory.
const fs::path Shipped = LumaroTest::SourceDir() / "examples" / "translations";

// The comparison is case-sensitive, so the rows pin the spelling too: the default comes back as
// windows-1252 in lower case, the others as WINDOWS-125x or CPnnn. The last part of the path
// decides: translations/ja/ru.ini gives WINDOWS-1251, while ja/x.ini gives the default. The name
// before .ini must be a language tag as a whole, so french.ini and ja.1252.ini fall back as well.
TEST(DefaultCodePage, IsTheAnsiCodePageOfTheLanguageTheFileIsNamedFor) {
  const struct {
    const char* Path;
    const char* CodePage;
  } cases[] = {
      {"de.ini", "windows-1252"},
      {"pt-BR.ini", "windows-1252"},
      {"fr_CA.ini", "windows-1252"},
      {"x.ini", "windows-1252"},
      {"-", "windows-1252"},
      {"", "windows-1252"},
      {"french.ini", "windows-1252"},
      {"ja.ini", "CP932"},
      {"JA.INI", "CP932"},
      {"zh-CN.ini", "CP936"},
      {"zh_Hans_CN.ini", "CP936"},
      {"zh-TW.ini", "CP950"},
      {"zh-Hant.ini", "CP950"},
      {"ko.ini", "CP949"},
      {"th.ini", "CP874"},
      {"pl.ini", "WINDOWS-1250"},
      {"cs-CZ.ini", "WINDOWS-1250"},
      // Serbian in Latin letters is kept as Croatian is; in Cyrillic (the default) as Russian.
      {"sr-Latn.ini", "WINDOWS-1250"},
      {"sr-Latn-RS.ini", "WINDOWS-1250"},
      {"sr.ini", "WINDOWS-1251"},
      {"sr-Cyrl.ini", "WINDOWS-1251"},
      {"ru.ini", "WINDOWS-1251"},
      {"uk_UA.ini", "WINDOWS-1251"},
      {"el.ini", "WINDOWS-1253"},
      {"tr.ini", "WINDOWS-1254"},
      {"he.ini", "WINDOWS-1255"},
      {"ar-EG.ini", "WINDOWS-1256"},
      {"lt.ini", "WINDOWS-1257"},
      {"vi.ini", "WINDOWS-1258"},
      {"translations/ja/ru.ini", "WINDOWS-1251"},
      {"/home/tr/ja.ini", "CP932"},
      {"ja/x.ini", "windows-1252"},
      {"ja.1252.ini", "windows-1252"},
  };
  for (const auto& k : cases) EXPECT_EQ(Engine::CodePage::AnsiCodePageOf(k.Path), k.CodePage) << k.Path;
}

TEST(DefaultCodePage, AgreesWithTheCodePageOfEveryShippedFile) {
  std::ifstream tsv(Shipped / "codepages.tsv");
  ASSERT_TRUE(tsv) << "codepages.tsv";
  std::string row;
  std::getline(tsv, row);  // the heading
  int rows = 0;
  while (std::getline(tsv, row)) {
    std::istringstream fields(row);
    std::string file, codePage;
    std::getline(fields, file, '\t');
    std::getline(fields, codePage, '\t');
    std::string named = Engine::CodePage::AnsiCodePageOf((Shipped / file).string());
    // The table spells its names in upper case, so windows-1252 has to become WINDOWS-1252 before
    // the comparison. The cast to unsigned char is needed because toupper is undefined for a
    // negative char.
    for (char& c : named) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(named, codePage) << file;
    ++rows;
  }
  // Without a lower bound, a table that holds just its heading would pass with nothing compared.
  EXPECT_GE(rows, 8);
}

TEST(DefaultCodePage, ApplyShowsTheJapaneseFileAsGivenItsCodePageWithinEightyColumns) {
  const std::string ja = (Shipped / "ja.ini").string();
  const LumaroTest::TToolRun named = LumaroTest::RunTool({"apply", ja, "--dialog", "print"}, Shipped);
  const LumaroTest::TToolRun given =
      LumaroTest::RunTool({"apply", ja, "--dialog", "print", "--codepage", "CP932"}, Shipped);
  ASSERT_EQ(named.Exit, 0) << named.Err;
  ASSERT_EQ(given.Exit, 0) << given.Err;
  EXPECT_EQ(named.Out, given.Out);
  EXPECT_EQ(named.Err, given.Err);
  // Equal output would also result if both runs misread the file in the same way. Finding this
  // Japanese word shows that the bytes were really decoded.
  EXPECT_NE(named.Out.find("印刷"), std::string::npos) << named.Out;
  int frames = 0;
  // FrameProblems returns one text per problem it finds at a width of 80 columns and counts the
  // frames into its last argument. ADD_FAILURE does not end the test, so one run lists them all.
  for (const std::string& p : LumaroTest::FrameProblems(named.Out, 80, frames)) ADD_FAILURE() << p;
  EXPECT_EQ(frames, 2) << "the window before and after";
}

// An import refuses a text it cannot write before it writes anything, naming the character that
// stops it; a text given by a program (not read from a file, which is checked as it is read)
// can be no UTF-8 at all.
TEST(ImportEntries, NamesTheCharacterOfATextItCannotWrite) {
  // The character numbers count from 1 in code points, not bytes: "Schließen " is 10 characters in
  // 11 bytes, so 0xFF is character 11. In the second row eight letters and the euro sign come
  // before a lone lead byte, which is number 10. The first literal is split because the "e" after
  // \x9F would be read as another hex digit.
  const struct {
    std::string Target;
    const char* CodePage;
    const char* Message;
  } cases[] = {
      {"Schlie\xC3\x9F"
       "en \xFF",
       "windows-1252",
       "cannot import \"t.po\": line 7, key sdxBtnClose: byte 0xFF (character 11 of the text) is no valid UTF-8; "
       "nothing written"},
      {"abcdefgh\xE2\x82\xAC\xC3", "windows-1252", "byte 0xC3 (character 10 of the text) is no valid UTF-8"},
      {"\xC3\xA4\xC3\xB6 \xE2\x82\xAC", "ISO-8859-1",
       "line 7, key sdxBtnClose: \"\xE2\x82\xAC\" (U+20AC) (character 4 of the text) has no equivalent in ISO-8859-1; "
       "nothing written"},
  };
  for (const auto& c : cases) {
    Engine::Exchange::TExchangeFile in;
    Engine::Exchange::TEntry good;  // before the one refused: written neither
    good.Key = "sdxBtnOK";
    good.Source = "OK";
    good.Target = "Gut";
    good.Line = 3;
    in.Entries.push_back(good);
    Engine::Exchange::TEntry e;
    e.Key = "sdxBtnClose";
    e.Source = "Close";
    e.Target = c.Target;
    e.Line = 7;
    in.Entries.push_back(e);
    Inifiles::TMemIniFile document("");
    try {
      Engine::Exchange::ImportEntries(in, "t.po", c.CodePage, false, document);
      // Reaching this line means that no exception came. The failure is recorded and the check of
      // the document below still runs.
      ADD_FAILURE() << "imported " << testing::PrintToString(c.Target);
    } catch (const Engine::Errors::EToolError& error) {
      EXPECT_THAT(std::string(error.Message().str()), testing::HasSubstr(c.Message));
      EXPECT_EQ(error.ExitCode(), 1);
    }
    Classes::TStringList lines;
    // Read after the exception: the valid entry "Gut" comes first in the list, so an import that
    // wrote entry by entry would leave its line here.
    document.GetStrings(lines);
    EXPECT_EQ(lines.Count(), 0) << "nothing written";
  }
}

}  // namespace
