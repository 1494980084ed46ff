// The library's windows as data: every catalogue text has a place, and the text drawing keeps to
// 80 columns without hiding that a text is long.
#include "Dxpsdialogs.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "PlatformRecorder.h"
#include "engine/preview/Areas.h"
#include "engine/support/Errors.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Dxpsdialogs::TControlKind;
using Dxpsdialogs::TDialogView;
using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::CatalogueEntries;

// A final newline adds no empty line: "a\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The marker each text carries in the tests below: unique, and no marker is part of another.
std::string Marker(std::size_t position) {
  // Position 7 becomes <0007>. Positions must stay below 10000, because the unsigned subtraction
  // would wrap for a fifth digit.
  std::string digits = std::to_string(position);
  return "<" + std::string(4 - digits.size(), '0') + digits + ">";
}

TEST(Layouts, EveryCatalogueTextHasAPlaceInSomeWindow) {
  // Collects the addresses of the resource records, so two texts with the same wording still need
  // a place each.
  std::set<const System::TResStringRec*> shown;
  for (const TDialogView& v : Dxpsdialogs::Dialogs())
    for (const Dxpsdialogs::TControl& c : v.Controls) shown.insert(c.Text);
  for (const auto& e : CatalogueEntries()) EXPECT_TRUE(shown.count(e.ResourceString)) << e.ResourceIdentifier;
}

TEST(Layouts, WindowsAreNamedOnceAndTheirCaptionComesFirst) {
  std::set<std::string> names;
  for (const TDialogView& v : Dxpsdialogs::Dialogs()) {
    // insert reports false in second when the name is already there, which is how a duplicate
    // window name is caught.
    EXPECT_TRUE(names.insert(v.Name).second) << v.Name;
    EXPECT_FALSE(v.Controls.empty()) << v.Name;
    EXPECT_GT(v.Width, 0) << v.Name;
    for (std::size_t i = 0; i < v.Controls.size(); ++i) {
      const Dxpsdialogs::TControl& c = v.Controls[i];
      EXPECT_NE(c.Text, nullptr) << v.Name << " control " << i;
      // A caption may stand at index 0 and nowhere else. A window without one passes.
      if (c.Kind == TControlKind::Caption) {
        EXPECT_EQ(i, 0u) << v.Name << ": a second caption";
      }
      EXPECT_GE(c.Width, 0) << v.Name << " control " << i;
      if (c.Kind == TControlKind::Button) {
        EXPECT_GE(c.Width, Dxpsdialogs::ButtonWidth) << v.Name << " control " << i;
      }
    }
  }
  for (const char* classic : {"print", "pagesetup", "zoom"}) EXPECT_TRUE(names.count(classic)) << classic;
}

TEST(Layouts, EveryControlLiesWithinItsWindow) {
  for (const TDialogView& v : Dxpsdialogs::Dialogs()) {
    EXPECT_GT(Dxpsdialogs::ClientWidth(v), Dxpsdialogs::ButtonWidth) << v.Name;
    for (const Dxpsdialogs::TControl& c : v.Controls)
      EXPECT_LE(c.Width, Dxpsdialogs::ClientWidth(v))
          << v.Name << " (" << v.Width << " px) holds a " << Dxpsdialogs::KindName(c.Kind) << " of " << c.Width
          << " px showing " << c.Text->Identifier;
  }
}

TEST(Layouts, TheWindowsOfAnAreaShowAllOfItsTexts) {
  for (const auto& area : CatalogueAreas()) {
    std::set<const System::TResStringRec*> shown;
    for (const TDialogView* v : Engine::Areas::WindowsOfArea(area))
      for (const Dxpsdialogs::TControl& c : v->Controls) shown.insert(c.Text);
    // First and Last are positions counted from 1, and both belong to the area: an area from 3 to
    // 5 checks the entries at indices 2, 3 and 4.
    for (std::size_t p = area.First; p <= area.Last; ++p)
      EXPECT_TRUE(shown.count(CatalogueEntries()[p - 1].ResourceString))
          << area.Heading << ": " << CatalogueEntries()[p - 1].ResourceIdentifier;
  }
}

TEST(Layouts, AnAreaIsFoundByNumberHeadingOrTheStartOfOneHeading) {
  const auto areas = CatalogueAreas();
  // Addresses are compared, not contents, so FindArea has to return a reference into the same
  // storage that CatalogueAreas gives a view of.
  EXPECT_EQ(&Engine::Areas::FindArea("1"), &areas[0]);
  EXPECT_EQ(&Engine::Areas::FindArea(std::to_string(areas.size())), &areas.back());
  // Neither letter case nor a shortened heading may change which area is found.
  EXPECT_EQ(&Engine::Areas::FindArea("MENU TEXTS"), &Engine::Areas::FindArea("Menu t"));
  EXPECT_STREQ(Engine::Areas::FindArea("zoom").Heading, "Zoom dialog");
  // The empty string is the start of every heading, and "1x" begins with a valid number; both must
  // throw instead of settling on an area.
  for (const char* wrong : {"0", "53", "", "Page setup", "nonesuch", "1x"})
    EXPECT_THROW(Engine::Areas::FindArea(wrong), Engine::Errors::EToolError) << wrong;
}

TEST(TextWindows, EveryTextIsDrawnAndEveryFrameIsClosedWithin80Columns) {
  LumaroTest::TPlatformRecorder recorder;
  Lumaroprintsys3::TLumaroPrintSys3 c(nullptr);
  // Render takes no component: the markers are first set on the fields, and Connect then makes
  // them the texts the windows draw.
  for (const auto& e : CatalogueEntries()) c.*e.Text = Marker(e.Position);
  c.Connect();
  std::string all;
  for (const TDialogView& v : Dxpsdialogs::Dialogs()) {
    const std::string drawn = v.Render().str();
    all += drawn;
    const std::vector<std::string> lines = Lines(drawn);
    // Stops the test before front() and back() are used on an empty vector. Two lines are the
    // least a frame needs, its top and its bottom border.
    ASSERT_GE(lines.size(), 2u) << v.Name;
    for (const std::string& l : lines) {
      EXPECT_EQ(l.size(), lines.front().size()) << v.Name << ": a ragged frame\n" << drawn;
      EXPECT_LE(l.size(), Dxpsdialogs::MaxColumns) << v.Name;
    }
    EXPECT_EQ(lines.front().front(), '+') << drawn;
    EXPECT_EQ(lines.front().back(), '+') << drawn;
    // The last line must be a plain border: at a width of 10 it is a plus, eight dashes and a
    // plus.
    EXPECT_EQ(lines.back(), "+" + std::string(lines.back().size() - 2, '-') + "+") << drawn;
  }
  // The search runs over the drawings of all windows joined together, since a text may be shown in
  // any of them.
  for (const auto& e : CatalogueEntries())
    EXPECT_NE(all.find(Marker(e.Position)), std::string::npos) << e.IniKey << " is drawn nowhere";
}

// Pairs a window's name with the component field whose text it draws, so that one loop can
// overfill quite different kinds of places.
struct TLongCase {
  const char* Window;
  System::AnsiString Lumaroprintsys3::TLumaroPrintSys3::*Text;
};

TEST(TextWindows, ATextTooLongForItsPlaceIsCutWithAMark) {
  using L = Lumaroprintsys3::TLumaroPrintSys3;
  // Each field must be drawn in the window named beside it, otherwise the search for the clip mark
  // fails.
  const TLongCase cases[] = {
      {"print", &L::PrintDialogCaption}, {"print", &L::BtnCancel},
      {"print", &L::PrintDialogPrinter}, {"print", &L::PrintDialogPrintToFile},
      {"print", &L::PrintDialogPSBusy},  {"zoom", &L::ZoomDlgWholePage},
      {"messages", &L::OutOfResources},  {"menu", &L::MenuFileDesign},
      {"toolbar", &L::HintFileDesign},   {"months", &L::January},
      {"styles", &L::BandHeaderStyle},   {"preferences", &L::PreferenceDlgTab1},
  };
  for (const TLongCase& k : cases) {
    for (const std::size_t length : {1000u, 1'000'000u}) {  // past eight lines of a message box too
      // Recorder and component are made anew for each case and length, so the field under test is
      // the only one this component overrides.
      LumaroTest::TPlatformRecorder recorder;
      L c(nullptr);
      c.*k.Text = std::string(length, 'W');
      c.Connect();
      const std::string drawn = Dxpsdialogs::FindDialog(k.Window)->Render().str();
      // The mark has to follow a W directly, which ties the cut to the long text and not to some
      // other clipped one.
      EXPECT_NE(drawn.find("W" + std::string(Dxpsdialogs::ClipMark)), std::string::npos) << k.Window << "\n" << drawn;
      for (const std::string& l : Lines(drawn)) EXPECT_LE(l.size(), Dxpsdialogs::MaxColumns) << k.Window;
    }
  }
}

TEST(TextWindows, AControlCharacterInATextIsDrawnAsABlank) {
  LumaroTest::TPlatformRecorder recorder;
  Lumaroprintsys3::TLumaroPrintSys3 c(nullptr);
  c.BtnCancel = "Ab\tbre\x1B[31mchen\x7F";
  c.OutOfResources = "tab\there\x1B[0m";
  c.Connect();
  for (const char* window : {"print", "messages"}) {
    const std::string drawn = Dxpsdialogs::FindDialog(window)->Render().str();
    // Newlines are left out of the search because they separate the drawn rows.
    EXPECT_EQ(drawn.find_first_of("\t\x1B\x7F"), std::string::npos) << drawn;
    for (const std::string& l : Lines(drawn)) EXPECT_EQ(l.size(), Lines(drawn).front().size()) << drawn;
  }
  // Tab, escape and delete each become one blank, while the printable rest of the escape sequence
  // stays. Of the two blanks before the bracket, the first stands for the delete character and the
  // second is the button's own padding.
  EXPECT_NE(Dxpsdialogs::FindDialog("print")->Render().str().find("[ Ab bre [31mchen  ]"), std::string::npos);
}

TEST(TextWindows, AMessageBoxWrapsItsTextAndKeepsItsLineBreaks) {
  LumaroTest::TPlatformRecorder recorder;
  Lumaroprintsys3::TLumaroPrintSys3 c(nullptr);
  std::string words;
  // Ten words of 6 characters and ten of 7, blanks included, make 130 characters, too many for one
  // row of at most 80 columns.
  for (int i = 0; i < 20; ++i) words += "word" + std::to_string(i) + " ";
  c.OutOfResources = words + "\r\nsecond paragraph";
  c.Connect();
  const std::string drawn = Dxpsdialogs::FindDialog("messages")->Render().str();
  EXPECT_NE(drawn.find("| (!) word0 word1"), std::string::npos) << drawn;
  // The text of the second paragraph starts in the same column as word0: five blanks after the
  // border take the place of the blank, the (!) sign and the blank behind it.
  EXPECT_NE(drawn.find("|     second paragraph"), std::string::npos) << drawn;
  // Wrapping must be enough here; a clip mark would mean that part of the message was dropped.
  EXPECT_EQ(drawn.find(Dxpsdialogs::ClipMark), std::string::npos) << drawn;
  for (int i = 0; i < 20; ++i) EXPECT_NE(drawn.find("word" + std::to_string(i)), std::string::npos);
}

}  // namespace
