// TLumaroPS3_Editor with scripted file dialogs, on a component placed by a designer.
#include "LumaroPS3_Editor.h"

#include "Cxclasses.h"
#include "Designer.h"
#include "Dialogs.h"
#include "Dxpsres.h"
#include "Forms.h"
#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ScratchDir.h"
#include "ScriptedPresenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TLumaroPrintSys3;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Records, each time a dialog is shown, how many verbs the designer's history held by then.
class TWatchingPresenter : public LumaroTest::TScriptedPresenter {
 public:
  // Only a reference is kept, so the designer has to outlive this presenter.
  explicit TWatchingPresenter(const Designintf::TDesigner& designer) : FDesigner(designer) {}
  Dialogs::TDialogAnswer Ask(const Dialogs::TOpenDialog& dialog) override {
    // Taken before the scripted answer is fetched, so the count is recorded even when the base
    // class throws.
    HistoryWhenShown.push_back(FDesigner.ExecutedVerbs().size());
    return TScriptedPresenter::Ask(dialog);
  }
  std::vector<std::size_t> HistoryWhenShown;

 private:
  const Designintf::TDesigner& FDesigner;
};

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() {
    Forms::Initialization();
    // Connect puts texts into the printing library, outside the component, where the next test
    // would see them. They are cleared here and again in the destructor.
    Cxclasses::cxClearResourceStrings();
    // The cast relies on the designer creating exactly the class it is given. The designer's form
    // owns the component, so the fixture keeps a plain pointer.
    Component = static_cast<TLumaroPrintSys3*>(Designer.CreateComponent(TLumaroPrintSys3::StaticClass()));
    Editor = std::make_unique<Lumarops3_editor::TLumaroPS3_Editor>(Component, &Designer);
  }
  ~EditorTest() override {
    // The editor goes first because it refers to the component and the designer, which are members
    // and still alive here.
    Editor.reset();
    Cxclasses::cxClearResourceStrings();
    Forms::Finalization();
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    // Each catalogue entry holds a pointer to a member of the component, so the result follows
    // catalogue order and an index into it is also an index into CatalogueEntries().
    for (const auto& e : CatalogueEntries()) texts.push_back((Component->*e.Text).str());
    return texts;
  }

  // Builds the line from the catalogue's own key, so tests can address a text by index without
  // repeating key names.
  static std::string IniLine(std::size_t index, const std::string& value) {
    return std::string(CatalogueEntries()[index].IniKey) + "=" + value + "\n";
  }

  Designintf::TDesigner Designer;
  TLumaroPrintSys3* Component = nullptr;
  std::unique_ptr<Lumarops3_editor::TLumaroPS3_Editor> Editor;
  // The order of these members matters: the presenter takes a reference to Designer above, and the
  // scope below refers to the presenter.
  TWatchingPresenter Presenter{Designer};
  Dialogs::TDialogPresenterScope PresenterScope{Presenter};
  LumaroTest::TScratchDir Folder;
};

TEST_F(EditorTest, HasTwoVerbsAndEmptyCaptionsElsewhere) {
  EXPECT_EQ(Editor->GetVerbCount(), 2);
  const std::pair<int, const char*> captions[] = {
      {0, "Load strings from Ini File..."}, {1, "Save strings to Ini File..."}, {2, ""}, {-1, ""}, {1000, ""}};
  // Indexes outside the two verbs, negative ones included, give an empty caption and no error.
  for (auto [index, caption] : captions) EXPECT_EQ(Editor->GetVerb(index), caption) << "verb " << index;
}

TEST_F(EditorTest, VerbsOutsideTheTwoRunOnlyTheBase) {
  for (int index : {2, -1}) {
    // The base class records the index whatever it is, so -1 and 2 both show up in the history
    // although no verb belongs to them.
    Editor->ExecuteVerb(index);
    ASSERT_FALSE(Designer.ExecutedVerbs().empty());
    EXPECT_EQ(Designer.ExecutedVerbs().back().Index, index);
    EXPECT_EQ(Designer.ExecutedVerbs().back().Component, Component);
  }
  EXPECT_EQ(Designer.ExecutedVerbs().size(), 2u);
  EXPECT_TRUE(Presenter.Shown.empty()) << "no dialog may open";
}

// Expected look of the dialog behind one verb; Options holds the raw bits, since the presenter
// records them as a number.
struct TVerbDialog {
  int Verb;
  const char* Title;
  bool Save;
  std::uint32_t Options;
};

void PrintTo(const TVerbDialog& v, std::ostream* os) { *os << "verb " << v.Verb; }

class EditorVerbTest : public EditorTest, public ::testing::WithParamInterface<TVerbDialog> {};

TEST_P(EditorVerbTest, ShowsItsDialogAfterTheBaseRan) {
  // Cancelling at once is enough, because only what was shown is checked and no file is touched.
  Presenter.Cancel();
  Editor->ExecuteVerb(GetParam().Verb);
  ASSERT_EQ(Presenter.Shown.size(), 1u);
  const auto& shown = Presenter.Shown[0];
  EXPECT_EQ(shown.Title, GetParam().Title);
  EXPECT_EQ(shown.SaveDialog, GetParam().Save);
  EXPECT_EQ(shown.DefaultExt, "ini");
  EXPECT_EQ(shown.Filter,
            "INI Files (*.ini)|*.ini|LNG Files (*.lng)|*.lng|ASCII Text Files (*.txt)|*.txt|All files (*.*)|*.*");
  EXPECT_EQ(shown.FilterIndex, 1);
  EXPECT_EQ(shown.Options, GetParam().Options);
  // The history already holds one entry when the dialog appears. If the dialog opened before the
  // base ran, the recorded count would be 0.
  EXPECT_THAT(Presenter.HistoryWhenShown, ElementsAre(1u)) << "the base's ExecuteVerb runs first";
  EXPECT_EQ(Designer.ExecutedVerbs().at(0).Index, GetParam().Verb);
  EXPECT_EQ(Designer.ModifiedCount(), 0);
}

// The bits are those of the option sets in the dialog tests: 0x00080380 demands an existing path
// and file, 0x00080182 an existing path and a question before overwriting. The titles differ from
// the verb captions.
INSTANTIATE_TEST_SUITE_P(Verbs, EditorVerbTest,
                         ::testing::Values(TVerbDialog{0, "Load strings from file...", false, 0x00080380},
                                           TVerbDialog{1, "Save strings to file...", true, 0x00080182}));

TEST_F(EditorTest, CancelledLoadReadsNothing) {
  Folder.Write("texts.ini", "[ExpPrintingSystem3]\n" + IniLine(0, "changed"));
  const std::vector<std::string> before = Texts();
  // The file above would change a text if it were read, but its name is never given.
  Presenter.Cancel();
  Editor->ExecuteVerb(0);
  EXPECT_EQ(Texts(), before);
  EXPECT_EQ(Presenter.Shown.size(), 1u);
}

TEST_F(EditorTest, PartialFileChangesOnlyItsKeys) {
  // Key 1 stands under another section and must be ignored; only entries 0 and 700 lie in the
  // section the component reads. Comparing all texts afterwards also catches a load that resets
  // keys the file lacks.
  Folder.Write("partial.ini", "[Other]\n" + IniLine(1, "not this one") + "[ExpPrintingSystem3]\n" +
                                  IniLine(0, "Zuerst") + IniLine(700, "Mitte"));
  std::vector<std::string> expected = Texts();
  expected[0] = "Zuerst";
  expected[700] = "Mitte";
  Presenter.TypeName(Folder.File("partial.ini"));
  Editor->ExecuteVerb(0);
  EXPECT_EQ(Texts(), expected);
  // Loading changes the component's own texts but does not connect it.
  EXPECT_FALSE(Component->Connected());
  EXPECT_EQ(Designer.ModifiedCount(), 0);
}

TEST_F(EditorTest, LoadAsksAgainForANameThatIsNoFile) {
  const std::vector<std::string> before = Texts();
  // The first name lies in an existing folder and fails on the file; the second fails earlier, on
  // its folder, and the message names the folder. With the cancel that makes three showings.
  Presenter.TypeName(Folder.File("missing.ini")).TypeName(Folder.File("nofolder/x.ini")).Cancel();
  Editor->ExecuteVerb(0);
  EXPECT_EQ(Presenter.Shown.size(), 3u);
  ASSERT_EQ(Presenter.Messages.size(), 2u);
  EXPECT_THAT(Presenter.Messages[0].str(), HasSubstr("missing.ini\": the file does not exist"));
  EXPECT_THAT(Presenter.Messages[1].str(), HasSubstr("nofolder\": the folder does not exist"));
  EXPECT_EQ(Texts(), before);
}

TEST_F(EditorTest, SaveOverAnExistingFileAsksFirstAndKeepsItsOtherSections) {
  Folder.Write("shared.ini", "[Other]\nkeep=1\n");
  Component->BtnOK = "Jawohl";
  Presenter.TypeName(Folder.File("shared.ini")).Answer(true);
  Editor->ExecuteVerb(1);
  ASSERT_EQ(Presenter.Questions.size(), 1u);
  EXPECT_THAT(Presenter.Questions[0].str(), HasSubstr(Folder.File("shared.ini")));
  // The file is read back through an ini reader, with "?" as the default, so a missing key cannot
  // pass for the expected value.
  Inifiles::TMemIniFile saved(Folder.File("shared.ini"));
  EXPECT_EQ(saved.ReadString("Other", "keep", "?"), "1");
  EXPECT_EQ(saved.ReadString(Lumaroprintsys3::IniSection, "sdxBtnOK", "?"), "Jawohl");
}

TEST_F(EditorTest, DeclinedOverwriteLeavesTheFileAndAsksForAnotherName) {
  Folder.Write("shared.ini", "[Other]\nkeep=1\n");
  // The no sends the dialog into a second round, which the cancel then ends; hence one question
  // but two showings.
  Presenter.TypeName(Folder.File("shared.ini")).Answer(false).Cancel();
  Editor->ExecuteVerb(1);
  EXPECT_EQ(Presenter.Questions.size(), 1u);
  EXPECT_EQ(Presenter.Shown.size(), 2u);
  EXPECT_EQ(Folder.Read("shared.ini"), "[Other]\nkeep=1\n");
}

TEST_F(EditorTest, TypedNameWithoutExtensionGetsIni) {
  Component->BtnOK = "Saved";
  Presenter.TypeName(Folder.File("strings"));
  Editor->ExecuteVerb(1);
  EXPECT_TRUE(std::filesystem::exists(Folder.File("strings.ini")));
  EXPECT_FALSE(std::filesystem::exists(Folder.File("strings")));

  // Changes the text after saving, so the load below has something to restore. The name is again
  // typed without its extension, and it is found only because the load dialog adds ".ini" as well.
  Component->BtnOK = "Overwritten";
  Presenter.TypeName(Folder.File("strings"));
  Editor->ExecuteVerb(0);
  EXPECT_EQ(Component->BtnOK, "Saved");
}

struct TFilterCase {
  int Index;
  std::vector<std::string> Listed;
};

void PrintTo(const TFilterCase& f, std::ostream* os) { *os << "filter entry " << f.Index; }

class EditorFilterTest : public EditorTest, public ::testing::WithParamInterface<TFilterCase> {};

TEST_P(EditorFilterTest, ChosenEntryDecidesWhichNamesAreListed) {
  // The names cover an upper-case extension, a double extension, no extension at all, and a file
  // inside a subfolder.
  for (const char* name : {"a.ini", "b.lng", "C.LNG", "d.txt", "e.ini.bak", "readme", "sub/inner.lng"})
    Folder.Write(name, "");
  // Typing a folder's name opens it; then the filter entry is switched.
  Presenter.TypeName(Folder.Path().string()).ChooseFilter(GetParam().Index).Cancel();
  Editor->ExecuteVerb(0);
  ASSERT_EQ(Presenter.Shown.size(), 3u);
  EXPECT_EQ(Presenter.Shown[2].FilterIndex, GetParam().Index);
  std::vector<std::string> listed;
  for (const auto& n : Presenter.Shown[2].Listed) listed.push_back(n.str());
  EXPECT_EQ(listed, GetParam().Listed);
}

// "C.LNG" matches "*.lng", so masks ignore case, yet the order puts capitals first. "e.ini.bak" is
// no "*.ini" file, and "*.*" also takes "readme", which has no dot. "inner.lng" never appears, as
// subfolders are not searched.
INSTANTIATE_TEST_SUITE_P(
    Entries, EditorFilterTest,
    ::testing::Values(TFilterCase{1, {"a.ini"}}, TFilterCase{2, {"C.LNG", "b.lng"}}, TFilterCase{3, {"d.txt"}},
                      TFilterCase{4, {"C.LNG", "a.ini", "b.lng", "d.txt", "e.ini.bak", "readme"}}));

TEST_F(EditorTest, LoadedTextsReachThePrintingLibraryOnlyAtConnect) {
  const auto& entry = CatalogueEntries()[0];
  // Read before the load, so the check after it can show that the library still has its old text.
  const std::string original = Dxpsres::ShownText(entry.ResourceString).str();
  Folder.Write("de.ini", "[ExpPrintingSystem3]\n" + IniLine(0, "Neu"));
  Presenter.TypeName(Folder.File("de.ini"));
  Editor->ExecuteVerb(0);
  EXPECT_EQ(Component->*entry.Text, "Neu");
  EXPECT_EQ(Dxpsres::ShownText(entry.ResourceString), original);
  // Connect is the step that hands the component's texts to the library; until then the two
  // differ.
  Component->Connect();
  EXPECT_EQ(Dxpsres::ShownText(entry.ResourceString), "Neu");
}

TEST_F(EditorTest, DialogFailurePassesThroughAndLeavesNothingBehind) {
  const std::vector<std::string> before = Texts();
  Presenter.Answer(true);  // a yes/no where a file name is asked: the scripted dialog throws
  EXPECT_THROW(Editor->ExecuteVerb(0), Sysutils::Exception);
  EXPECT_EQ(Texts(), before);
  // Uses another entry than the tests above, and shows that the failed verb left neither a queued
  // answer nor a half-open dialog in the way.
  Folder.Write("after.ini", "[ExpPrintingSystem3]\n" + IniLine(3, "danach"));
  Presenter.TypeName(Folder.File("after.ini"));
  Editor->ExecuteVerb(0);  // the next verb starts afresh
  EXPECT_EQ(Component->*CatalogueEntries()[3].Text, "danach");
}

}  // namespace
