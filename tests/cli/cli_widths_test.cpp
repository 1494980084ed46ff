// Widths by characters: texts are measured in terminal columns in their code page (a wide
// character two, a combining mark none), and every window `apply --all` draws stays a closed frame
// of at most 80 columns, whatever the code page of the translation.
#include "ToolRunner.h"

#include "TerminalFrames.h"
#include "engine/codepage/CodePage.h"
#include "engine/preview/Fit.h"

#include <gtest/gtest.h>

#include <utf8proc.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// `utf8` in the code page `name`.
std::string Encode(const std::string& utf8, const std::string& name) {
  // The check below is an EXPECT because an ASSERT can't be used in a function that returns a
  // value; after a failed conversion the caller goes on with whatever was written to the result.
  Engine::CodePage::TConverter to("UTF-8", name);
  std::string out;
  EXPECT_TRUE(to.Run(utf8, out).Ok) << name;
  return out;
}

// Composes letters and their marks into one canonical form, so that texts that differ only in how
// an accent is stored compare equal. The library allocates the result with malloc, hence std::free
// as the deleter. Invalid UTF-8 gives a null pointer, which becomes a fixed text that the searches
// below won't find.
std::string Nfc(const std::string& utf8) {
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> nfc(
      utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t*>(utf8.c_str())), &std::free);
  return nfc ? reinterpret_cast<const char*>(nfc.get()) : "(no UTF-8)";
}

// One text with its full width and a narrower space to fit it into. The strings are kept in UTF-8
// and converted to CodePage by the test, so one spelling serves several encodings.
struct TWidthCase {
  const char* CodePage;
  const char* Utf8;
  std::size_t Columns;
  std::size_t FitIn;    // columns given to FitColumns
  const char* Fitting;  // the start of Utf8 that fits them
};

TEST(Widths, TextsAreMeasuredByCharactersInTheirCodePage) {
  // A character that would pass the limit is left out whole: with 3 columns, the first wide
  // character takes 2 and the second would need 4. The half-width voiced sound mark has a column
  // of its own, unlike a combining mark. With no columns at all, not even the first letter fits.
  const TWidthCase cases[] = {
      {"windows-1252",
       "\xC3\x89"
       "crire",
       6, 3,
       "\xC3\x89"
       "cr"},
      {"UTF-8",
       "\xC3\x89"
       "crire",
       6, 3,
       "\xC3\x89"
       "cr"},
      // Wide characters: two columns, never cut in half.
      {"CP932", "印刷する", 8, 3, "印"},
      {"UTF-8", "印刷する", 8, 5, "印刷"},
      // Half-width katakana: one byte and one column each in CP932.
      {"CP932", "ﾆｶﾞﾂ", 4, 2, "ﾆｶ"},
      {"UTF-8", "ﾆｶﾞﾂ", 4, 3, "ﾆｶﾞ"},
      // A combining mark takes no column and stays with its letter.
      {"UTF-8", "e\xCC\x81t\xC3\xA9", 3, 1, "e\xCC\x81"},
      {"UTF-8", "to\xCC\xA3\xCC\x82i", 3, 2, "to\xCC\xA3\xCC\x82"},
      {"CP1258", "e\xCC\x81t", 2, 1, "e\xCC\x81"},
      {"CP1258",
       "a\xCC\x80"
       "b",
       2, 0, ""},
  };
  for (const TWidthCase& k : cases) {
    const Engine::CodePage::TCodePage cp(k.CodePage);
    const std::string text = Encode(k.Utf8, k.CodePage);
    SCOPED_TRACE(std::string(k.CodePage) + " " + k.Utf8);
    EXPECT_EQ(cp.Columns(text), k.Columns);
    // FitColumns returns a number of bytes, not of columns, which is why it can cut the encoded
    // text directly and why the expected start has to be encoded too.
    const std::size_t fit = cp.FitColumns(text, k.FitIn);
    EXPECT_EQ(text.substr(0, fit), Encode(k.Fitting, k.CodePage));
    // Given exactly its own width, a text must come back whole, trailing combining marks included.
    EXPECT_EQ(cp.FitColumns(text, k.Columns), text.size());
  }
}

TEST(Widths, AnUndefinedByteTakesOneColumn) {
  // The literals are split after each hex escape because the letter "b" is itself a hex digit and
  // would otherwise be read as part of the escape.
  const std::string cases[][2] = {{"UTF-8",
                                   "a\xFF"
                                   "b"},
                                  {"CP932",
                                   "a\x80"
                                   "b"},
                                  {"windows-1252",
                                   "a\x81"
                                   "b"}};
  for (const auto& [name, text] : cases) {
    const Engine::CodePage::TCodePage cp(name);
    EXPECT_EQ(cp.Columns(text), 3u) << name;
    // Two columns hold the "a" and the undefined byte, so such a byte is neither skipped nor
    // joined with the "b" that follows it.
    EXPECT_EQ(cp.FitColumns(text, 2), 2u) << name;
  }
}

// Only relations between estimates are checked, not absolute values, so the unit of the estimate
// may change without touching this test. An accented capital must weigh the same as its plain
// letter.
TEST(Widths, TheFitEstimateCountsWideCharactersAsSquaresAndMarksAsNothing) {
  EXPECT_EQ(Engine::Fit::EstimatedWidth("e\xCC\x81t\xCC\xA3\xCC\x82"), Engine::Fit::EstimatedWidth("et"));
  EXPECT_GT(Engine::Fit::EstimatedWidth("印"), Engine::Fit::EstimatedWidth("W"));
  EXPECT_EQ(Engine::Fit::EstimatedWidth("キャンセル"), 5 * Engine::Fit::EstimatedWidth("印"));
  EXPECT_EQ(Engine::Fit::EstimatedWidth("\xC3\x89"
                                        "crire"),
            Engine::Fit::EstimatedWidth("Ecrire"));
}

// One translation file with two pieces of output expected from it. Shown and Cut are in UTF-8 even
// where the file itself uses another code page.
struct TFixture {
  const char* File;  // tests/data/widths
  const char* CodePage;
  const char* Shown;  // a translated text that must be drawn whole (UTF-8)
  const char* Cut;    // the start of a text too long for its place, drawn cut with the mark
};

// GoogleTest finds this by argument type and prints the file name for a parameter instead of its
// raw bytes.
void PrintTo(const TFixture& f, std::ostream* os) { *os << f.File; }

class WidthsApplyTest : public ::testing::TestWithParam<TFixture> {};

TEST_P(WidthsApplyTest, EveryWindowIsAClosedFrameOfAtMost80Columns) {
  const TFixture& f = GetParam();
  const std::filesystem::path data = std::filesystem::path(LUMARO_SOURCE_DIR) / "tests/data/widths";
  const LumaroTest::TToolRun run = LumaroTest::RunTool({"apply", "--all", "--codepage", f.CodePage, f.File}, data);
  ASSERT_EQ(run.Exit, 0) << run.Err;
  // FrameProblems sets this to the number of frames it came across, besides returning what is
  // wrong with them.
  int frames = 0;
  for (const std::string& p : LumaroTest::FrameProblems(run.Out, 80, frames)) ADD_FAILURE() << p;
  std::size_t windows = 0;
  // The heading is printed once for each window, so counting it gives a figure independent of the
  // frame parser.
  for (std::size_t at = run.Out.find("as the library shows it:\n"); at != std::string::npos;
       at = run.Out.find("as the library shows it:\n", at + 1))
    ++windows;
  // Without a lower bound, output with no windows at all would pass the frame checks, as zero
  // frames equal twice zero windows.
  EXPECT_GE(windows, 70u);
  EXPECT_EQ(static_cast<std::size_t>(frames), 2 * windows) << "every window before and after";
  // Both sides are normalized because a translation may store a letter and its mark separately, as
  // CP1258 does for many Vietnamese letters, while the expected text has them composed.
  const std::string out = Nfc(run.Out);
  EXPECT_NE(out.find(Nfc(f.Shown)), std::string::npos) << f.Shown;
  EXPECT_NE(out.find(Nfc(f.Cut)), std::string::npos) << f.Cut << "\n" << run.Out;
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, WidthsApplyTest,
    ::testing::Values(TFixture{"fr.1252.ini", "windows-1252",
                               "| [ ] \xC3\x89"
                               "crire dans un fichier ",
                               "Police utilis\xC3\xA9"
                               "e pour l'en-t\xC3\xAA"
                               "te de la premi\xC3\xA8"
                               "re page du rappor>> [..........]"},
                      TFixture{"fr.utf8.ini", "UTF-8",
                               "| [ ] \xC3\x89"
                               "crire dans un fichier ",
                               "Police utilis\xC3\xA9"
                               "e pour l'en-t\xC3\xAA"
                               "te de la premi\xC3\xA8"
                               "re page du rappor>> [..........]"},
                      TFixture{"ja.932.ini", "CP932", "+- 選択したレポートの印刷 ---", "[ 印刷スタイルの定義と管>> ]"},
                      TFixture{"ja.utf8.ini", "UTF-8", "+- 選択したレポートの印刷 ---", "[ 印刷スタイルの定義と管>> ]"},
                      TFixture{"marks.utf8.ini", "UTF-8",
                               "| [ ] \xC3\x89"
                               "crire dans un fichier ",
                               "hi\xE1\xBB\x83"
                               "n th\xE1\xBB\x8B \xE1\xBB\x9F m\xE1\xBB\xA9"
                               "c thu ph\xC3\xB3ng"},
                      TFixture{"marks.1258.ini", "CP1258",
                               "| [ ] \xC3\x89"
                               "crire dans un fichier ",
                               "hi\xE1\xBB\x83"
                               "n th\xE1\xBB\x8B \xE1\xBB\x9F m\xE1\xBB\xA9"
                               "c thu ph\xC3\xB3ng"}),
    [](const auto& param) {
      // GoogleTest accepts only letters, digits and underscores in a test name, so "fr.1252.ini"
      // becomes "fr_1252_ini". File names must stay distinct after this change, since duplicate
      // names are refused.
      std::string name = param.param.File;
      for (char& c : name)
        if (c == '.') c = '_';
      return name;
    });

}  // namespace
