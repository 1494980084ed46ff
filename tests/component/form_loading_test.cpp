// A stored form carrying a TLumaroPrintSys3, read back as a host loads it.
#include "Dxpsres.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "PlatformRecorder.h"
#include "Streaming.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Lumaroprintsys3;

namespace {

class FormLoadingTest : public ::testing::Test {
 protected:
  // The reader finds the class by the name written in the form text, so it has to be registered
  // before a form is read.
  void SetUp() override { Classes::RegisterClass(TLumaroPrintSys3::StaticClass()); }

  // Form text of a component with BtnOK and GigaBytes changed and the given Connected.
  static AnsiString StoredForm(bool connected) {
    Classes::TComponent form(nullptr);
    // The local form owns the component and destroys it on return; only the text leaves this
    // function.
    auto* c = new TLumaroPrintSys3(&form);
    c->SetName("Localizer");
    c->BtnOK = "Jawohl";
    c->GigaBytes = "GiB\r\nzwei Zeilen";
    // Connecting here would already apply the changed texts, so the form is written disconnected
    // and the flag is changed in the text afterwards.
    c->SetConnected(false);
    AnsiString text = Classes::WriteComponentText(*c);
    if (connected) {
      // The flag is written first among the component's own properties; flip it in the text.
      const std::size_t at = text.str().find("Connected = False");
      EXPECT_NE(at, std::string::npos);
      // 17 is the length of "Connected = False".
      text.str().replace(at, 17, "Connected = True");
    }
    return text;
  }

  LumaroTest::TPlatformRecorder Recorder;
};

TEST_F(FormLoadingTest, ConnectedFormAppliesTwiceFirstConstructedThenStoredTexts) {
  const AnsiString text = StoredForm(true);
  // Building the form text constructed a component too; its loads must not mix with those of the
  // component read back.
  Recorder.Clear();
  std::unique_ptr<Classes::TComponent> c(Classes::ReadComponentText(text, nullptr));
  auto& loaded = dynamic_cast<TLumaroPrintSys3&>(*c);
  // Connected comes first in the form, so setting it applies the fields while they still hold the
  // constructed texts. The stored texts are read after that, and the end of loading applies the
  // catalogue a second time.
  ASSERT_EQ(Recorder.Sets.size(), 2 * CatalogueSize);
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < CatalogueSize; ++i) {
    ASSERT_EQ(Recorder.Sets[i].Rec, entries[i].ResourceString);
    ASSERT_EQ(Recorder.Sets[i].Text, Recorder.Loads[i].Text) << "first pass uses the constructed texts";
    ASSERT_EQ(Recorder.Sets[CatalogueSize + i].Rec, entries[i].ResourceString);
  }
  // The second pass begins at index CatalogueSize, with BtnOK as the first entry; GigaBytes is the
  // last and shows that a line break survives storing.
  EXPECT_EQ(Recorder.Sets[CatalogueSize].Text, "Jawohl");
  EXPECT_EQ(Recorder.Sets.back().Text, "GiB\r\nzwei Zeilen");
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnOK), "Jawohl");
  EXPECT_TRUE(loaded.Connected());
  EXPECT_EQ(loaded.Name(), "Localizer");
  EXPECT_FALSE(loaded.HasState(Classes::csLoading));
}

TEST_F(FormLoadingTest, DisconnectedFormAppliesNothing) {
  const AnsiString text = StoredForm(false);
  Recorder.Clear();
  // Without the flag the stored texts still reach the fields, but neither reading nor the end of
  // loading applies them.
  std::unique_ptr<Classes::TComponent> c(Classes::ReadComponentText(text, nullptr));
  auto& loaded = dynamic_cast<TLumaroPrintSys3&>(*c);
  EXPECT_TRUE(Recorder.Sets.empty());
  EXPECT_EQ(loaded.BtnOK, "Jawohl");
  EXPECT_EQ(loaded.GigaBytes, "GiB\r\nzwei Zeilen");
}

TEST_F(FormLoadingTest, StoredVersionIsIgnoredAndMissingTextsKeepTheLibrarysOnes) {
  // A form with a foreign version and a single text: a text the form doesn't mention keeps what
  // the constructor loaded.
  const char* form =
      "object L: TLumaroPrintSys3\n"
      "  Connected = True\n"
      "  Version = '9.1'\n"
      "  BtnCancel = 'Abbrechen'\n"
      "end\n";
  Recorder.Clear();
  std::unique_ptr<Classes::TComponent> c(Classes::ReadComponentText(form, nullptr));
  auto& loaded = dynamic_cast<TLumaroPrintSys3&>(*c);
  EXPECT_EQ(loaded.Version(), "3.0");
  EXPECT_EQ(loaded.BtnCancel, "Abbrechen");
  EXPECT_EQ(loaded.BtnOK, System::LoadResString(Dxpsres::sdxBtnOK));
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnCancel), "Abbrechen");
  // Both passes cover the whole catalogue, however few texts the form holds.
  EXPECT_EQ(Recorder.Sets.size(), 2 * CatalogueSize);
}

TEST_F(FormLoadingTest, WrittenFormListsConnectedVersionThenEveryTextInCatalogueOrder) {
  TLumaroPrintSys3 c(nullptr);
  c.SetName("L");
  const std::string text = Classes::WriteComponentText(c).str();
  std::size_t at = text.find("Connected = False");
  ASSERT_NE(at, std::string::npos);
  at = text.find("Version = '3.0'", at);
  ASSERT_NE(at, std::string::npos);
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    // Each search goes on from the previous hit, so a property written out of order isn't found.
    // The line break and indent before the name keep a short name from matching the end of a
    // longer one.
    at = text.find(std::string("\n  ") + e.Property + " = ", at);
    ASSERT_NE(at, std::string::npos) << e.Property;
  }
}

}  // namespace
