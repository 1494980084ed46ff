// `lumaro-ps3 apply` with --area and --all, run as a user runs it.
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ToolRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using LumaroTest::RunTool;
using LumaroTest::TScratchDir;
using ::testing::HasSubstr;

// Columns of a UTF-8 line: every byte that does not continue a character.
std::size_t Columns(const std::string& line) {
  std::size_t n = 0;
  // A byte continues a character when its top two bits are 10. "ü" is C3 BC: C3 & C0 gives C0 and
  // counts, BC & C0 gives 80 and does not, so the letter adds one column. A full-width character
  // also counts as one.
  for (const char ch : line) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80 ? 1u : 0u;
  return n;
}

std::size_t WidestLine(const std::string& text) {
  // getline drops the line feed but would leave a carriage return, which then counts as a column.
  // Empty text gives 0.
  std::istringstream in(text);
  std::size_t widest = 0;
  for (std::string line; std::getline(in, line);) widest = std::max(widest, Columns(line));
  return widest;
}

// A translation file giving every text its own marker, "=0001=" and so on.
std::string MarkerFile() {
  std::string ini = "[" + std::string(Lumaroprintsys3::IniSection) + "]\n";
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) {
    // Padding to four digits keeps one marker from being found inside another: position 7 becomes
    // T0007, whereas a bare T7 would also be found in T70. Positions must stay below 10000,
    // because 4 - digits.size() is unsigned.
    std::string digits = std::to_string(e.Position);
    ini += std::string(e.IniKey) + "=T" + std::string(4 - digits.size(), '0') + digits + "\n";
  }
  return ini;
}

TEST(CliApplyAll, ShowsEveryTextWithin80Columns) {
  const TScratchDir dir;
  LumaroTest::WriteBytes(dir / "markers.ini", MarkerFile());
  const LumaroTest::TToolRun run = RunTool({"apply", "markers.ini", "--all"}, dir.Path());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) {
    std::string digits = std::to_string(e.Position);
    // The key goes into the message because a marker alone does not tell which text is absent from
    // the output.
    EXPECT_THAT(run.Out, HasSubstr("T" + std::string(4 - digits.size(), '0') + digits)) << e.IniKey;
  }
  EXPECT_LE(WidestLine(run.Out), 80u);
}

TEST(CliApplyAll, TheGermanWindowsFit80ColumnsOnceConverted) {
  // Runs from the source directory because the translation is named by its path in the tree.
  const LumaroTest::TToolRun run = RunTool({"apply", "examples/translations/de.ini", "--all"}, LumaroTest::SourceDir());
  ASSERT_EQ(run.Exit, 0) << run.Err;
  EXPECT_LE(WidestLine(run.Out), 80u);
  EXPECT_THAT(run.Out, HasSubstr("+- Drucken -"));
  EXPECT_THAT(run.Out, HasSubstr("| -- Seitenbereich --"));
  EXPECT_THAT(run.Out, HasSubstr("The menu menu as the library shows it:"));
}

TEST(CliApplyArea, ShowsTheWindowsOfOneAreaNamedByNumberOrHeading) {
  const TScratchDir dir;
  LumaroTest::WriteBytes(dir / "markers.ini", MarkerFile());
  const LumaroTest::TToolRun byNumber = RunTool({"apply", "markers.ini", "--area", "24"}, dir.Path());
  const LumaroTest::TToolRun byHeading = RunTool({"apply", "markers.ini", "--area", "zoom DIALOG"}, dir.Path());
  ASSERT_EQ(byNumber.Exit, 0) << byNumber.Err;
  EXPECT_EQ(byNumber.Out, byHeading.Out);
  // Areas are numbered from 1 on the command line and from 0 here, so area 24 is element 23. Last
  // is itself a position in the area, hence the <= below.
  const auto& area = Lumaroprintsys3::CatalogueAreas()[23];
  for (std::size_t p = area.First; p <= area.Last; ++p) {
    std::string digits = std::to_string(p);
    EXPECT_THAT(byNumber.Out, HasSubstr("T" + std::string(4 - digits.size(), '0') + digits));
  }
  EXPECT_THAT(byNumber.Out, HasSubstr("The zoom dialog as the library shows it:"));
  // Printing every area would pass the marker checks too; this one shows that another area is left
  // out.
  EXPECT_THAT(byNumber.Out, ::testing::Not(HasSubstr("The print dialog")));
}

TEST(CliApplyArea, AnUnknownAreaOrTwoChoicesAreOneLineAndStatus2) {
  const TScratchDir dir;
  LumaroTest::WriteBytes(dir / "de.ini", "[ExpPrintingSystem3]\nsdxBtnOK=Gut\n");
  struct TCase {
    std::vector<std::string> Args;
    // The start of the message. The last two cases give only the program's name, so their wording
    // is left open.
    const char* Err;
  };
  // Each case needs at least four arguments, because the failure messages below print Args[3],
  // such as 99 or zoom.
  const TCase cases[] = {
      {{"apply", "de.ini", "--area", "99"}, "lumaro-ps3: unknown area \"99\": give its number (1 to 52)"},
      {{"apply", "de.ini", "--area", "Page setup"}, "lumaro-ps3: unknown area \"Page setup\""},
      {{"apply", "de.ini", "--area", "1", "--all"}, "lumaro-ps3: "},
      {{"apply", "de.ini", "--dialog", "zoom", "--all"}, "lumaro-ps3: "},
  };
  for (const TCase& c : cases) {
    const LumaroTest::TToolRun run = RunTool(c.Args, dir.Path());
    EXPECT_EQ(run.Exit, 2) << c.Args[3];
    EXPECT_THAT(run.Err, ::testing::StartsWith(c.Err)) << c.Args[3];
    EXPECT_EQ(run.Out, "") << c.Args[3];
  }
}

// The README's commands for seeing texts in context, taken from the README itself: the first shell
// block after the heading "## Every text in context".
std::vector<std::vector<std::string>> ReadmeCommands() {
  const std::string readme = LumaroTest::ReadBytes(LumaroTest::SourceDir() / "README.md");
  const std::size_t section = readme.find("\n## Every text in context\n");
  // When the heading is absent, section is npos and this search gives npos too. Adding 6 then
  // wraps round to 5 for the next search, whose result does not matter: the test below returns an
  // empty list before any offset is used.
  const std::size_t open = readme.find("```sh\n", section);
  const std::size_t close = readme.find("```\n", open + 6);
  if (section == std::string::npos || open == std::string::npos || close == std::string::npos) return {};
  // 6 is the length of the opening fence with its line feed, so the text starts at the first
  // command and stops before the closing fence.
  std::istringstream lines(readme.substr(open + 6, close - open - 6));
  std::vector<std::vector<std::string>> commands;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> words;  // blanks separate words; double quotes hold blanks
    std::string word;
    // any records that a word has begun, which an empty word could not show: two quotes with
    // nothing between them give an empty word, a run of blanks gives none. The line apply "zoom
    // dialog" becomes two words, apply and zoom dialog.
    bool quoted = false, any = false;
    for (const char c : line) {
      if (c == '"') {
        quoted = !quoted;
        any = true;
      } else if (c == ' ' && !quoted) {
        if (any) words.push_back(word);
        word.clear();
        any = false;
      } else {
        word += c;
        any = true;
      }
    }
    // The last word may have no blank after it, so it is stored here. A blank line leaves words
    // empty and adds no command.
    if (any) words.push_back(word);
    if (!words.empty()) commands.push_back(words);
  }
  return commands;
}

TEST(Readme, TheCommandsForTextsInContextWorkAsPrinted) {
  const std::vector<std::vector<std::string>> commands = ReadmeCommands();
  // Stops here when the README block was not found, since commands[0] is read below.
  ASSERT_EQ(commands.size(), 2u);
  const TScratchDir dir;
  // The commands name the translation by its path in the tree. A copy at the same path in the
  // scratch directory lets them run unchanged while de.html lands there.
  std::filesystem::create_directories(dir / "examples/translations");
  std::filesystem::copy_file(LumaroTest::SourceDir() / "examples/translations/de.ini",
                             dir / "examples/translations/de.ini");
  for (const std::vector<std::string>& words : commands) {
    // RunTool takes the arguments without the program, so the first word is checked here and then
    // dropped.
    ASSERT_EQ(words.front(), "./build/release/tools/cli/lumaro-ps3");
    const LumaroTest::TToolRun run = RunTool({words.begin() + 1, words.end()}, dir.Path());
    EXPECT_EQ(run.Exit, 0) << words[1] << ": " << run.Err;
    EXPECT_EQ(run.Err, "");
    if (words[1] == "apply") {
      EXPECT_LE(WidestLine(run.Out), 80u);
    }
  }
  // The first command runs a second time to get at its text. The page read next must come from the
  // commands, as the test itself does not write it.
  EXPECT_THAT(RunTool({commands[0].begin() + 1, commands[0].end()}, dir.Path()).Out,
              HasSubstr("The zoom dialog as the library shows it:"));
  const std::string page = LumaroTest::ReadBytes(dir / "de.html");
  EXPECT_THAT(page, HasSubstr("<title>Preview of examples/translations/de.ini</title>"));
  EXPECT_THAT(LumaroTest::ReadBytes(LumaroTest::SourceDir() / "README.md"), HasSubstr("](docs/preview-de.png)"));
  EXPECT_TRUE(std::filesystem::exists(LumaroTest::SourceDir() / "docs/preview-de.png"));
}

TEST(CliCheckFit, NamesTheCaptionTooWideForItsButtonWithItsLineAndNothingElse) {
  const TScratchDir dir;
  LumaroTest::WriteBytes(dir / "fit.ini",
                         "[ExpPrintingSystem3]\n"
                         "sdxBtnCancel=Abbrechen\n"
                         "sdxBtnHelp=&Hilfe zu diesem Dialog und zu allen anderen Fenstern\n"
                         "sdxMenuFileDesign=&Entwerfen eines Berichts mit einem sehr langen Menuetext...\n");
  // Without --fit the same file passes, so the status 1 below comes from the widths alone.
  const LumaroTest::TToolRun plain = RunTool({"check", "fit.ini"}, dir.Path());
  EXPECT_EQ(plain.Exit, 0) << plain.Out;
  const LumaroTest::TToolRun fit = RunTool({"check", "--fit", "fit.ini"}, dir.Path());
  EXPECT_EQ(fit.Exit, 1);
  EXPECT_THAT(fit.Out, HasSubstr("fit.ini:3: sdxBtnHelp: about "));
  EXPECT_THAT(fit.Out, HasSubstr("px of its button in the "));
  EXPECT_THAT(fit.Out, ::testing::EndsWith("fit.ini: 1 problem\n"));  // a menu sizes itself to its text

  const LumaroTest::TToolRun english = RunTool({"template", "-o", "en.ini"}, dir.Path());
  ASSERT_EQ(english.Exit, 0) << english.Err;
  const LumaroTest::TToolRun clean = RunTool({"check", "--fit", "--json", "en.ini"}, dir.Path());
  EXPECT_EQ(clean.Exit, 0) << clean.Out;
  EXPECT_THAT(clean.Out, ::testing::Not(HasSubstr("too-wide")));
}

// check --fit on lines of the shipped translations: it names the texts the preview page finds too
// wide (Chromium, with the fonts tools/install-deps.sh installs) and no other.
struct TFitCase {
  const char* File;  // examples/translations
  const char* CodePage;
  // Each key must start exactly one line of the file: the test counts the matches and stops when
  // the count differs, so a renamed key cannot drop out unnoticed.
  std::vector<std::string> Keys;  // the lines taken
  // In the order the tool reports them, because the two lists are compared element by element.
  std::vector<std::string> TooWide;
};

// GoogleTest finds this by argument-dependent lookup and shows the file name for a parameter
// instead of its raw bytes.
void PrintTo(const TFitCase& c, std::ostream* os) { *os << c.File; }

class CheckFitScriptTest : public ::testing::TestWithParam<TFitCase> {};

TEST_P(CheckFitScriptTest, NamesTheTextsThePreviewFindsTooWideAndNoOther) {
  const TFitCase& c = GetParam();
  std::istringstream shipped(LumaroTest::ReadBytes(LumaroTest::SourceDir() / "examples/translations" / c.File));
  std::string taken = "[ExpPrintingSystem3]\r\n";
  std::size_t found = 0;
  for (std::string line; std::getline(shipped, line);)
    for (const std::string& key : c.Keys)
      if (line.starts_with(key + "=")) {
        // getline splits at the line feed only, so a carriage return is still in the line and
        // adding the line feed restores the shipped bytes. The = in the comparison keeps a key
        // from matching a longer one that starts with it.
        taken += line + "\n";
        ++found;
      }
  ASSERT_EQ(found, c.Keys.size());
  const TScratchDir dir;
  LumaroTest::WriteBytes(dir / "t.ini", taken);
  const LumaroTest::TToolRun fit = RunTool({"check", "--fit", "-q", "--codepage", c.CodePage, "t.ini"}, dir.Path());
  std::vector<std::string> named;
  std::istringstream lines(fit.Out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" px wide, more than the ") == std::string::npos) continue;
    // In a line such as "t.ini:2: sdxBtnNetwork: about" the colon after t.ini has no blank behind
    // it, so the first colon with a blank is at 7 and the key starts at 9. It ends before the
    // colon at 22, which gives 13 characters.
    const std::size_t key = line.find(": ") + 2;
    named.push_back(line.substr(key, line.find(':', key) - key));
  }
  EXPECT_EQ(named, c.TooWide) << fit.Out;
}

// Each row mixes texts that fit with texts that do not, so a check that named all of them or none
// would fail every row.
const TFitCase FitCases[] = {
    // Cyrillic lower case is narrower than Latin capitals: the first two fit.
    {"ru.ini", "windows-1251", {"sdxBtnIgnore", "sdxPrintDialogCurrentPage", "sdxBtnPageSetup"}, {"sdxBtnPageSetup"}},
    {"pl.ini", "windows-1250", {"sdxPrintDialogPSManualFeed", "sdxBtnClose"}, {"sdxPrintDialogPSManualFeed"}},
    // A full-width character takes about one em; a tab's border and padding take 14 px.
    {"ja.ini", "CP932", {"sdxBtnCancel", "sdxBtnNetwork", "sdxPreviewTab"}, {"sdxBtnNetwork", "sdxPreviewTab"}},
    {"zh-CN.ini", "CP936", {"sdxBtnCancel", "sdxPreferenceDlgTab2"}, {"sdxPreferenceDlgTab2"}},
};

INSTANTIATE_TEST_SUITE_P(ShippedTexts, CheckFitScriptTest, ::testing::ValuesIn(FitCases));

}  // namespace
