// Accelerator letters shared by two controls of one window: which letter a text has, in which
// code page two letters are one key, and which windows the check looks at.
#include "engine/check/Accelerators.h"
#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/codepage/CodePage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ::testing::HasSubstr;

struct TLetterCase {
  const char* Text;  // UTF-8
  const char* Letter;
};

TEST(AcceleratorOf, IsTheCharacterAfterTheFirstSingleMarkInLowerCase) {
  const TLetterCase cases[] = {
      {"&Datei", "d"},
      {"Aus&wahl", "w"},
      {"&&Datei", ""},  // a literal ampersand, no mark
      {"Gr\xC3\xB6\xC3\x9F"
       "e && &Farbe",
       "f"},          // after the literal one
      {"Ende&", ""},  // a mark with nothing after it
      {"ohne", ""},
      {"&\xC5\x81\xC4\x85"
       "cze",
       "\xC5\x82"},  // Ł -> ł
      {"&\xD0\x81"
       "лка",
       "\xD1\x91"},                              // Ё -> ё
      {"\xE5\x8D\xB0\xE5\x88\xB7(&P)...", "p"},  // 印刷(&P)...
      {"&1 Seite", "1"},
  };
  for (const TLetterCase& c : cases) EXPECT_EQ(Engine::Accelerators::AcceleratorOf(c.Text), c.Letter) << c.Text;
}

// A file of UTF-8 key lines, written in `codePage`, and the accelerator clashes check finds in it.
std::vector<Engine::Check::TFinding> Clashes(const std::string& utf8Lines, const std::string& codePage) {
  std::string bytes;
  Engine::CodePage::TConverter("UTF-8", codePage).Run("[ExpPrintingSystem3]\r\n" + utf8Lines, bytes);
  static const std::vector<System::AnsiString> defaults = Engine::Readable::DefaultTexts();
  const Engine::CodePage::TCodePage cp(codePage);
  std::vector<Engine::Check::TFinding> out;
  for (Engine::Check::TFinding& f : Engine::Check::CheckTranslation("t.ini", bytes, cp, defaults).Findings)
    if (f.Kind == Engine::Accelerators::ConflictKind) out.push_back(std::move(f));
  return out;
}

struct TClashCase {
  const char* Name;
  const char* Lines;  // UTF-8, each ending in CR LF
  const char* CodePage;
  std::vector<std::string> Clash;  // key, other key, a part of the message; empty: no clash
};

void PrintTo(const TClashCase& c, std::ostream* os) { *os << c.Name; }

class AcceleratorClashTest : public ::testing::TestWithParam<TClashCase> {};

TEST_P(AcceleratorClashTest, IsFoundOnlyWhereOneKeyReachesTwoControlsOfOneWindow) {
  const TClashCase& c = GetParam();
  const std::vector<Engine::Check::TFinding> found = Clashes(c.Lines, c.CodePage);
  if (c.Clash.empty()) {
    EXPECT_TRUE(found.empty()) << found.front().Message;
    return;
  }
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Key, c.Clash[0]);
  EXPECT_EQ(found[0].OtherKey, c.Clash[1]);
  EXPECT_THAT(found[0].Message, HasSubstr(c.Clash[2]));
  EXPECT_EQ(found[0].Message.find('\n'), std::string::npos);
}

const TClashCase ClashCases[] = {
    {"latin",
     "sdxPrintDialogAll=&Alle\r\nsdxPrintDialogCurrentPage=&Aktuelle Seite\r\n",
     "WINDOWS-1252",
     {"sdxPrintDialogCurrentPage", "sdxPrintDialogAll",
      "sdxPrintDialogCurrentPage: accelerator \"a\" of \"&Aktuelle Seite\" is also that of sdxPrintDialogAll "
      "(\"&Alle\", line 2) in the print window: the same Alt key reaches both; give one of them another letter"}},
    {"latin-case",
     "sdxPrintDialogAll=&alle\r\nsdxPrintDialogCurrentPage=&Aktuelle Seite\r\n",
     "WINDOWS-1252",
     {"sdxPrintDialogCurrentPage", "sdxPrintDialogAll", "accelerator \"a\""}},
    {"latin-other-letters",
     "sdxPrintDialogAll=&Alle\r\nsdxPrintDialogCurrentPage=&Jetzige Seite\r\n",
     "WINDOWS-1252",
     {}},
    // Ł and ł (0xA3, 0xB3) are one key in Windows-1250; the same bytes are £ and ³ in Windows-1252.
    {"cp1250-case",
     "sdxPrintDialogAll=&\xC5\x81\xC4\x85"
     "cznie\r\nsdxPrintDialogCurrentPage=&\xC5\x82"
     "atwa\r\n",
     "WINDOWS-1250",
     {"sdxPrintDialogCurrentPage", "sdxPrintDialogAll",
      "accelerator \"\xC5\x82\" of \"&\xC5\x82"
      "atwa\""}},
    {"cp1250-bytes-read-as-1252",
     "sdxPrintDialogAll=&\xC2\xA3"
     "cznie\r\nsdxPrintDialogCurrentPage=&\xC2\xB3"
     "atwa\r\n",
     "WINDOWS-1252",
     {}},
    // Ё and ё (0xA8, 0xB8) in Windows-1251.
    {"cp1251-case",
     "sdxPrintDialogAll=&\xD0\x81\r\nsdxPrintDialogCurrentPage=&\xD1\x91\xD0\xB6\r\n",
     "WINDOWS-1251",
     {"sdxPrintDialogCurrentPage", "sdxPrintDialogAll", "accelerator \"\xD1\x91\""}},
    {"cjk-parentheses",
     "sdxPrintDialogAll=\xE3\x81\x99\xE3\x81\xB9\xE3\x81\xA6(&A)\r\n"
     "sdxPrintDialogCurrentPage=\xE7\x8F\xBE\xE5\x9C\xA8\xE3\x81\xAE\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8(&a)\r\n",
     "CP932",
     {"sdxPrintDialogCurrentPage", "sdxPrintDialogAll", "accelerator \"a\" of \"\xE7\x8F\xBE\xE5\x9C\xA8"}},
    {"cjk-other-letters",
     "sdxPrintDialogAll=\xE5\x85\xA8\xE9\x83\xA8(&A)\r\nsdxPrintDialogCurrentPage=\xE5\xBD\x93\xE5\x89\x8D\xE9\xA1"
     "\xB5(&E)\r\n",
     "CP936",
     {}},
    {"literal-ampersand",
     "sdxPrintDialogAll=&&A &Beide\r\nsdxPrintDialogCurrentPage=&Aktuelle Seite\r\n",
     "WINDOWS-1252",
     {}},
    {"across-windows", "sdxPrintDialogAll=&Alle\r\nsdxZoomDlgPageWidth=&Alle Breite\r\n", "WINDOWS-1252", {}},
    // The library's "&Help" and "W&hole Page" share a letter in the zoom window already.
    {"the-librarys-own-clash-kept", "sdxBtnHelp=&Hilfe\r\n", "WINDOWS-1252", {}},
    {"with-the-librarys-text",
     "sdxPrintDialogAll=&Hilfe alle\r\n",
     "WINDOWS-1252",
     {"sdxPrintDialogAll", "sdxBtnHelp", "is also that of sdxBtnHelp (the library's \"&Help\") in the print window:"}},
    {"nothing-translated", "sdxPrintDialogAll=&All\r\n", "WINDOWS-1252", {}},
    {"one-drop-down",
     "sdxMenuEditCut=&Ausschneiden\r\nsdxMenuEditCopy=&Abc\r\n",
     "WINDOWS-1252",
     {"sdxMenuEditCopy", "sdxMenuEditCut", "in the drop-down under sdxMenuEdit in the menu window"}},
    // summary-menu has no head: its items belong to the View and Format menus and a pop-up.
    {"before-the-first-head",
     "sdxMenuViewThumbnails=&Miniaturen\r\nsdxMenuThumbnailsSmall=&Mini\r\n",
     "WINDOWS-1252",
     {}},
    {"two-drop-downs", "sdxMenuEditCut=&Ausschneiden\r\nsdxMenuFileDesign=&Ausgabe\r\n", "WINDOWS-1252", {}},
    // Only in the collection of shared buttons, and only in a designer's property list.
    {"shared-buttons", "sdxBtnFix=&Xa\r\nsdxBtnNew=&Xb\r\n", "WINDOWS-1252", {}},
    {"property-list", "sdxColor=&Farbe:\r\nsdxEvenColor=&Farbe gerade:\r\n", "WINDOWS-1252", {}},
};

INSTANTIATE_TEST_SUITE_P(Cli, AcceleratorClashTest, ::testing::ValuesIn(ClashCases), [](const auto& c) {
  std::string name = c.param.Name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

TEST(AcceleratorClash, OnePairSharingSeveralWindowsIsOneFindingNamingThemAll) {
  // "OK" has no mark; given one, it clashes with the library's "&Help" wherever both buttons stand.
  std::vector<std::string> windows;
  for (const auto& w : Engine::Accelerators::AcceleratorWindows()) {
    const auto has = [&](std::string_view id) {
      return std::any_of(w.Texts.begin(), w.Texts.end(), [&](const auto* t) { return t->Identifier == id; });
    };
    if (has("sdxBtnOK") && has("sdxBtnHelp")) windows.push_back(w.Name);
  }
  ASSERT_GE(windows.size(), 2u) << "the case needs two buttons that stand together in several dialogs";
  std::vector<Engine::Check::TFinding> withHelp;
  for (Engine::Check::TFinding& f : Clashes("sdxBtnOK=&Hilfe OK\r\n", "WINDOWS-1252"))
    if (f.OtherKey == "sdxBtnHelp") withHelp.push_back(std::move(f));
  ASSERT_EQ(withHelp.size(), 1u);
  EXPECT_EQ(withHelp[0].Key, "sdxBtnOK");
  EXPECT_EQ(withHelp[0].Line, 2u);
  for (const std::string& w : windows) EXPECT_THAT(withHelp[0].Message, HasSubstr(w));
}

TEST(AcceleratorClash, JsonGivesTheOtherKeyBesideTheKey) {
  std::string bytes =
      "[ExpPrintingSystem3]\r\nsdxPrintDialogAll=&Alle\r\nsdxPrintDialogCurrentPage=&Aktuelle Seite\r\n";
  const Engine::CodePage::TCodePage cp("WINDOWS-1252");
  const std::string json =
      Engine::Check::FormatJson(Engine::Check::CheckTranslation("t.ini", bytes, cp, Engine::Readable::DefaultTexts()));
  const std::string problems = json.substr(json.find("\"problems\""));
  EXPECT_THAT(problems, HasSubstr("\"line\": 3,\n      \"key\": \"sdxPrintDialogCurrentPage\",\n      \"kind\": "
                                  "\"accelerator-conflict\","));
  EXPECT_THAT(problems, HasSubstr("another letter\",\n      \"other_key\": \"sdxPrintDialogAll\"\n    }"));
}

TEST(AcceleratorClash, TheWindowsCheckedAreTheDialogsAndTheMenusDropDowns) {
  std::vector<std::string> names;
  for (const auto& w : Engine::Accelerators::AcceleratorWindows()) names.push_back(w.Name);
  EXPECT_THAT(names, ::testing::Contains("the print window"));
  EXPECT_THAT(names, ::testing::Contains("the drop-down under sdxMenuFile in the menu window"));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("the buttons window")));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("the colors window")));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("the messages window")));
  EXPECT_THAT(names, ::testing::Not(::testing::Contains("the menu window")));  // its drop-downs instead
}

}  // namespace
