// The printing library's dialogs, drawn from the texts it shows.
#include "Dxpsdialogs.h"
#include "LumaroPrintSys3.h"
#include "PlatformRecorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Measures bytes, which equal columns only because the texts in these tests are plain ASCII.
std::size_t WidestLine(const std::string& text) {
  std::istringstream lines(text);
  std::size_t widest = 0;
  for (std::string line; std::getline(lines, line);) widest = std::max(widest, line.size());
  return widest;
}

TEST(Dialogs, ShowTheConnectedTextsWithoutAcceleratorMarks) {
  LumaroTest::TPlatformRecorder recorder;
  Lumaroprintsys3::TLumaroPrintSys3 c(nullptr);
  c.PrintDialogCaption = "Drucken";
  // The single ampersand marks the accelerator and disappears, while the doubled one is drawn as
  // one.
  c.BtnCancel = "&Abbrechen && mehr";
  c.Connect();
  const std::string print = Dxpsdialogs::FindDialog("PRINT")->Render().str();
  // rfind with position 0 can match only at the start, so this asks whether the drawing begins
  // with the caption.
  EXPECT_EQ(print.rfind("+- Drucken -", 0), 0u) << print;
  EXPECT_NE(print.find("[ Abbrechen & mehr ]"), std::string::npos) << print;
  EXPECT_EQ(Dxpsdialogs::FindDialog("nonesuch"), nullptr);
}

TEST(Dialogs, AHugeTextIsClippedAsALabelWouldBe) {
  LumaroTest::TPlatformRecorder recorder;
  Lumaroprintsys3::TLumaroPrintSys3 c(nullptr);
  // Far wider than any dialog, plus a line break that must not tear the frame.
  c.PrintDialogRangeLegend = std::string(1'000'000, 'x') + "\r\nsecond line";
  c.PageSetupCaption = "Seite\r\neinrichten";
  c.Connect();
  const std::string print = Dxpsdialogs::FindDialog("print")->Render().str();
  EXPECT_LT(WidestLine(print), 200u);
  // The start of the text is kept and the clip mark follows it directly.
  EXPECT_NE(print.find("xxx" + std::string(Dxpsdialogs::ClipMark)), std::string::npos);
  EXPECT_LE(WidestLine(print), Dxpsdialogs::MaxColumns);
  const std::string setup = Dxpsdialogs::FindDialog("pagesetup")->Render().str();
  // The line break inside the caption is drawn as one space.
  EXPECT_EQ(setup.rfind("+- Seite einrichten -", 0), 0u) << setup;
}

}  // namespace
