// The code page a translation file is read in when --codepage is not given: the Windows ANSI code
// page of the language the file is named for, else windows-1252.
#include "ToolRunner.h"

#include "TerminalFrames.h"
#include "engine/codepage/CodePage.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The folder of real translation files. The tests below read the code page table from it and use
// it as the tool's working directory.
const fs::path Shipped = LumaroTest::SourceDir() / "examples" / "translations";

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
  // The comparison is exact in letter case, so both the small letters of the fallback
  // "windows-1252" and the capitals of "WINDOWS-1250" are fixed here. The path is printed because
  // every row fails on this same line.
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
    // The table is compared in capitals, so the fallback windows-1252 has to become WINDOWS-1252
    // first. The cast to unsigned char is needed because toupper is undefined for a negative char.
    for (char& c : named) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(named, codePage) << file;
    ++rows;
  }
  // A table holding nothing but its heading would run no comparison at all, and the loop alone
  // would then pass.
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
  // Equal output would also come from two runs that decoded the file wrongly in the same way, so a
  // Japanese word is looked for as well.
  EXPECT_NE(named.Out.find("印刷"), std::string::npos) << named.Out;
  // FrameProblems gets the counter as an argument and the total is checked after the loop; output
  // without a drawn window would otherwise pass for having no problems.
  int frames = 0;
  for (const std::string& p : LumaroTest::FrameProblems(named.Out, 80, frames)) ADD_FAILURE() << p;
  EXPECT_EQ(frames, 2) << "the window before and after";
}

}  // namespace
