// The file dialogs' own rules (options, default extension, filter, folders) with scripted and
// terminal presenters.
#include "Dialogs.h"

#include "ScratchDir.h"
#include "ScriptedPresenter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Dialogs;
using LumaroTest::TScriptedPresenter;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Runs the open and save dialogs against a presenter that stands in for the person, and checks
// both the outcome and what was shown. Execute shows the dialog, takes one answer and then accepts
// it, complains or asks a question; after a refusal it normally shows itself again. A presenter
// has to be installed through a TDialogPresenterScope before Execute, and scripted answers have to
// be queued by then. The later tests feed the terminal presenter from a string stream and also
// check which input lines it leaves for its host.
TEST(OpenOptions, SetsOfTheEditorsDialogsHaveTheirHostValues) {
  EXPECT_EQ((TOpenOptions{ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofEnableSizing}.Bits()), 0x00080380u);
  EXPECT_EQ((TOpenOptions{ofOverwritePrompt, ofExtensionDifferent, ofPathMustExist, ofEnableSizing}.Bits()),
            0x00080182u);
  EXPECT_EQ(TOpenDialog(nullptr).Options(), (TOpenOptions{ofHideReadOnly, ofEnableSizing}));
  TOpenOptions s = TOpenOptions::FromBits(0x00080380);
  EXPECT_TRUE(s.Contains(ofFileMustExist));
  s.Exclude(ofFileMustExist);
  // Taking ofFileMustExist out turns 0x380 into 0x180 in the low bits, so that option is the
  // single bit 0x200 and the others are untouched.
  EXPECT_EQ(s.Bits(), 0x00080180u);
}

TEST(OpenDialog, FilterSplitsIntoLabelAndMaskPairs) {
  TOpenDialog d(nullptr);
  EXPECT_TRUE(d.Filters().empty());
  // The text splits into five pieces. The first four form two label and mask pairs; the fifth has
  // no mask and is dropped.
  d.SetFilter("Texts|*.txt;*.lng|All|*.*|dangling label");
  const std::vector<TFilterEntry> f = d.Filters();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].Label, "Texts");
  EXPECT_EQ(f[0].Mask, "*.txt;*.lng");
  EXPECT_EQ(f[1].Label, "All");
  EXPECT_EQ(f[1].Mask, "*.*");
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() { Folder.Write("existing.ini", "old"); }
  TScriptedPresenter Presenter;
  // Declared after Presenter, so the scope ends before the presenter it refers to is destroyed.
  TDialogPresenterScope Scope{Presenter};
  LumaroTest::TScratchDir Folder;
};

// One row gives the dialog's kind and options, what the person does, and the expected result.
struct TRuleCase {
  const char* Name;
  bool Save;
  TOpenOptions Options;
  const char* Typed;  // relative to the folder
  int ConfirmAnswer;  // -1: no answer queued
  bool Accepted;
  const char* Complaint;  // what Tell says, or nullptr for nothing
  bool Asked;             // whether a question came
};

// GoogleTest calls this overload to print a parameter in failure messages; without it the struct
// would appear as raw bytes.
void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.Name; }

class DialogRuleTest : public DialogTest, public ::testing::WithParamInterface<TRuleCase> {};

TEST_P(DialogRuleTest, AcceptsOrAsksAgain) {
  const TRuleCase& c = GetParam();
  std::unique_ptr<TOpenDialog> dialog =
      c.Save ? std::make_unique<TSaveDialog>(nullptr) : std::make_unique<TOpenDialog>(nullptr);
  dialog->SetOptions(c.Options);
  dialog->SetInitialDir(Folder.Path().string());
  // A marker value: a refused run must leave the file name as it was before Execute.
  dialog->SetFileName("unchanged");
  Presenter.TypeName(c.Typed);
  // A value of -1 queues nothing, 0 queues a no and 1 a yes. If a question came up in a row with
  // -1, it would meet the queued Cancel instead of an answer.
  if (c.ConfirmAnswer >= 0) Presenter.Answer(c.ConfirmAnswer == 1);
  // A refused name brings the dialog up again, and this ends that second round. When the name is
  // accepted at once, the entry stays unused.
  Presenter.Cancel();

  EXPECT_EQ(dialog->Execute(), c.Accepted);
  EXPECT_EQ(dialog->FileName(), c.Accepted ? Folder.File(c.Typed) : "unchanged");
  // One showing means the typed name was taken; two mean it was refused and the second round was
  // cancelled.
  EXPECT_EQ(Presenter.Shown.size(), c.Accepted ? 1u : 2u);
  if (c.Complaint) {
    ASSERT_EQ(Presenter.Messages.size(), 1u);
    EXPECT_THAT(Presenter.Messages[0].str(), HasSubstr(c.Complaint));
  } else {
    EXPECT_TRUE(Presenter.Messages.empty());
  }
  EXPECT_EQ(Presenter.Questions.size(), c.Asked ? 1u : 0u);
  if (c.Asked) {
    EXPECT_THAT(Presenter.Questions[0].str(), HasSubstr("already exists. Replace it?"));
  }
}

// Several rows differ only in their options, which ties the outcome to one option. "missing.ini"
// is refused with ofFileMustExist but accepted with ofPathMustExist alone, and "existing.ini" is
// saved over without a question once ofOverwritePrompt is absent.
INSTANTIATE_TEST_SUITE_P(
    Rules, DialogRuleTest,
    ::testing::Values(
        TRuleCase{"OpenExisting", false, {ofPathMustExist, ofFileMustExist}, "existing.ini", -1, true, nullptr, false},
        TRuleCase{"OpenMissingFile",
                  false,
                  {ofPathMustExist, ofFileMustExist},
                  "missing.ini",
                  -1,
                  false,
                  "the file does not exist",
                  false},
        TRuleCase{"OpenMissingFolder",
                  false,
                  {ofPathMustExist},
                  "nowhere/a.ini",
                  -1,
                  false,
                  "the folder does not exist",
                  false},
        TRuleCase{"OpenMissingFileAllowed", false, {ofPathMustExist}, "missing.ini", -1, true, nullptr, false},
        TRuleCase{"OpenMissingFolderAllowed", false, {}, "nowhere/a.ini", -1, true, nullptr, false},
        TRuleCase{"SaveMissingFolder",
                  true,
                  {ofPathMustExist},
                  "nowhere/a.ini",
                  -1,
                  false,
                  "the folder does not exist",
                  false},
        TRuleCase{"SaveNewFile", true, {ofOverwritePrompt, ofPathMustExist}, "new.ini", -1, true, nullptr, false},
        TRuleCase{"SaveOverConfirmed", true, {ofOverwritePrompt}, "existing.ini", 1, true, nullptr, true},
        TRuleCase{"SaveOverDeclined", true, {ofOverwritePrompt}, "existing.ini", 0, false, nullptr, true},
        TRuleCase{"SaveOverWithoutPrompt", true, {}, "existing.ini", -1, true, nullptr, false}),
    [](const auto& param) { return std::string(param.param.Name); });

// Different is the expected state of ofExtensionDifferent after the dialog has closed.
struct TExtensionCase {
  const char* DefaultExt;
  const char* Typed;
  const char* Chosen;
  bool Different;
};

void PrintTo(const TExtensionCase& c, std::ostream* os) {
  *os << "'" << c.Typed << "' with DefaultExt '" << c.DefaultExt << "'";
}

class DialogExtensionTest : public DialogTest, public ::testing::WithParamInterface<TExtensionCase> {};

TEST_P(DialogExtensionTest, DefaultExtensionGoesOnlyOnANameWithoutOne) {
  TSaveDialog dialog(nullptr);
  dialog.SetDefaultExt(GetParam().DefaultExt);
  dialog.SetInitialDir(Folder.Path().string());
  Presenter.TypeName(GetParam().Typed);
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), Folder.File(GetParam().Chosen));
  // This option is a result here: Execute sets it when the chosen extension is not the default
  // one, and the caller reads it afterwards.
  EXPECT_EQ(dialog.Options().Contains(ofExtensionDifferent), GetParam().Different);
}

// "strings.INI" counts as having the default extension, so case is ignored. In "sub.dir/strings"
// the dot belongs to the folder, so the file name still gets ".ini". An empty default adds
// nothing.
INSTANTIATE_TEST_SUITE_P(Names, DialogExtensionTest,
                         ::testing::Values(TExtensionCase{"ini", "strings", "strings.ini", false},
                                           TExtensionCase{"ini", "strings.lng", "strings.lng", true},
                                           TExtensionCase{"ini", "strings.INI", "strings.INI", false},
                                           TExtensionCase{"ini", "sub.dir/strings", "sub.dir/strings.ini", false},
                                           TExtensionCase{"", "strings", "strings", false}));

TEST_F(DialogTest, NamesAreTakenRelativeToTheFolderAndAFolderNameOpensIt) {
  Folder.Write("sub/inner.ini", "");
  TOpenDialog dialog(nullptr);
  dialog.SetOptions({ofFileMustExist});
  dialog.SetInitialDir(Folder.Path().string());
  // "sub" names a folder, so the dialog moves into it instead of returning it. The second name is
  // then resolved from there: up one level, back into "sub", and the "." dropped, which gives
  // "sub/inner.ini".
  Presenter.TypeName("sub").TypeName("../sub/./inner.ini");
  ASSERT_TRUE(dialog.Execute());
  ASSERT_EQ(Presenter.Shown.size(), 2u);
  EXPECT_EQ(Presenter.Shown[0].Folder, Folder.Path().string());
  // Only files are listed here; the folder "sub" exists at this point but does not appear.
  EXPECT_THAT(Presenter.Shown[0].Listed, ElementsAre("existing.ini"));
  EXPECT_EQ(Presenter.Shown[1].Folder, Folder.File("sub"));
  EXPECT_THAT(Presenter.Shown[1].Listed, ElementsAre("inner.ini"));
  EXPECT_EQ(dialog.FileName(), Folder.File("sub/inner.ini"));
}

TEST_F(DialogTest, FilterChoiceOutsideTheEntriesIsRefused) {
  TOpenDialog dialog(nullptr);
  dialog.SetFilter("A|*.a|B|*.b");
  dialog.SetFilterIndex(2);
  // Entries count from 1, so with two of them 3 and 0 are refused with a message each and the
  // index stays at 2, while 1 is taken. These three answers cause three showings, and the fourth
  // finds the queue empty.
  Presenter.ChooseFilter(3).ChooseFilter(0).ChooseFilter(1);
  EXPECT_FALSE(dialog.Execute()) << "the queue ran out: the person gave up";
  EXPECT_EQ(Presenter.Messages.size(), 2u);
  ASSERT_EQ(Presenter.Shown.size(), 4u);
  EXPECT_EQ(Presenter.Shown[1].FilterIndex, 2);
  EXPECT_EQ(Presenter.Shown[3].FilterIndex, 1);
  // The chosen filter entry is kept even though the dialog itself was given up.
  EXPECT_EQ(dialog.FilterIndex(), 1);
}

TEST_F(DialogTest, ScriptedAnswersOfTheWrongSortThrow) {
  TOpenDialog dialog(nullptr);
  // A yes or no is queued where the dialog asks for a file name.
  Presenter.Answer(true);
  EXPECT_THROW(dialog.Execute(), Sysutils::Exception);
  TSaveDialog save(nullptr);
  save.SetOptions({ofOverwritePrompt});
  // The reverse case: the first name exists and raises the overwrite question, which then finds a
  // second name where it needs a yes or no.
  Presenter.TypeName(Folder.File("existing.ini")).TypeName("x");
  EXPECT_THROW(save.Execute(), Sysutils::Exception);
}

TEST(DialogWithoutPresenter, ExecuteThrows) {
  // A precondition: a presenter left installed by an earlier test would make Execute succeed or
  // fail for another reason.
  ASSERT_EQ(DialogPresenter(), nullptr);
  TOpenDialog dialog(nullptr);
  dialog.SetTitle("Pick");
  try {
    dialog.Execute();
    FAIL() << "executed without a presenter";
  } catch (const EDialogError& e) {
    EXPECT_THAT(e.what(), HasSubstr("no dialog presenter is installed"));
  }
}

TEST(TerminalPresenter, ShowsTheDialogAndReadsNamesFilterSwitchesAndAnswers) {
  LumaroTest::TScratchDir folder;
  folder.Write("a.ini", "");
  folder.Write("b.lng", "");
  std::filesystem::create_directory(folder.Path() / "sub");
  // The three lines switch to filter entry 2, name "a", which the default extension turns into the
  // existing "a.ini", and answer the overwrite question with yes.
  std::istringstream in(":2\na\ny\n");
  std::ostringstream out;
  TTerminalPresenter presenter(in, out);
  TDialogPresenterScope scope(presenter);
  TSaveDialog dialog(nullptr);
  dialog.SetTitle("Save it");
  dialog.SetDefaultExt("ini");
  dialog.SetFilter("INI Files (*.ini)|*.ini|LNG Files (*.lng)|*.lng");
  dialog.SetOptions({ofOverwritePrompt});
  dialog.SetInitialDir(folder.Path().string());
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName(), folder.File("a.ini"));

  const std::string text = out.str();
  // The output begins with the title, so the search starts at position 1 to find the second
  // showing. The text is cut there, and each half can be checked for its own filter marker and
  // file list.
  const std::string first = text.substr(0, text.find("[Save it]", 1));
  const std::string second = text.substr(first.size());
  EXPECT_THAT(first, HasSubstr("[Save it]\nfolder: " + folder.Path().string() + "\n"));
  // The star marks the current entry. Folders are listed whatever the filter is, while "b.lng" is
  // hidden by "*.ini".
  EXPECT_THAT(first, HasSubstr("  * :1 INI Files (*.ini)\n    :2 LNG Files (*.lng)\n  sub/\n  a.ini\n"));
  EXPECT_THAT(second, HasSubstr("    :1 INI Files (*.ini)\n  * :2 LNG Files (*.lng)\n  sub/\n  b.lng\n"));
  // The newline matters: the overwrite question also contains "a.ini", but followed by a quotation
  // mark, so this looks at the file list only.
  EXPECT_THAT(second, ::testing::Not(HasSubstr("a.ini\n")));
  EXPECT_THAT(second, HasSubstr("\"" + folder.File("a.ini") + "\" already exists. Replace it? (y/n) "));
}

TEST(TerminalPresenter, ALineThatIsNoAnswerEndsTheDialogAndIsReadNext) {
  LumaroTest::TScratchDir folder;
  folder.Write("a.ini", "");
  // The name is absolute, so the test does not depend on the folder the dialog starts in. The next
  // line reaches the overwrite question, where only a yes or no fits.
  std::istringstream in(folder.File("a.ini") + "\nget BtnOK\nquit\n");
  std::ostringstream out;
  TTerminalPresenter presenter(in, out);
  TDialogPresenterScope scope(presenter);
  TSaveDialog dialog(nullptr);
  dialog.SetOptions({ofOverwritePrompt});
  EXPECT_THROW(dialog.Execute(), EDialogError);
  EXPECT_EQ(dialog.FileName(), "");
  std::string line;
  ASSERT_TRUE(presenter.NextLine(line));
  EXPECT_EQ(line, "get BtnOK") << "the line the question did not take comes next";
  ASSERT_TRUE(presenter.NextLine(line));
  EXPECT_EQ(line, "quit");
  // Ending through an error is not counted as a cancel.
  EXPECT_EQ(presenter.Cancels(), 0);
}

TEST(TerminalPresenter, AnEmptyLineIsNoAnswerAndNotReadAgain) {
  LumaroTest::TScratchDir folder;
  folder.Write("a.ini", "");
  std::istringstream in(folder.File("a.ini") + "\n\nget BtnOK\n");
  std::ostringstream out;
  TTerminalPresenter presenter(in, out);
  TDialogPresenterScope scope(presenter);
  TSaveDialog dialog(nullptr);
  dialog.SetOptions({ofOverwritePrompt});
  // The empty line ends the dialog like any other line that is no answer, but it is used up, so
  // NextLine goes straight to the line after it.
  EXPECT_THROW(dialog.Execute(), EDialogError);
  std::string line;
  ASSERT_TRUE(presenter.NextLine(line));
  EXPECT_EQ(line, "get BtnOK") << "the empty answer is not the host's next line";
}

TEST(TerminalPresenter, InAScriptARejectedNameEndsTheDialog) {
  LumaroTest::TScratchDir folder;
  std::istringstream in("missing.ini\nnext\n");
  std::ostringstream out;
  // With Script set, a rejected name ends the dialog with an error instead of a second round.
  // Otherwise the dialog would read "next", which is meant for the host, as a file name.
  TTerminalPresenter presenter(in, out, {.Script = true, .Show = {}, .Lines = nullptr});
  TDialogPresenterScope scope(presenter);
  TOpenDialog dialog(nullptr);
  dialog.SetTitle("Pick");
  dialog.SetOptions({ofFileMustExist});
  dialog.SetInitialDir(folder.Path().string());
  try {
    dialog.Execute();
    FAIL() << "the dialog went on";
  } catch (const EDialogError& e) {
    EXPECT_EQ(std::string(e.what()),
              "dialog \"Pick\" ended: \"" + folder.File("missing.ini") + "\": the file does not exist");
  }
  std::string line;
  ASSERT_TRUE(presenter.NextLine(line));
  EXPECT_EQ(line, "next");
}

TEST(TerminalPresenter, EndOfInputOrAnEmptyLineCancels) {
  // No input at all, an empty line and the explicit command. At the file name prompt an empty line
  // is a cancel, unlike at the overwrite question, where it raises an error.
  for (const char* input : {"", "\n", ":cancel\n"}) {
    std::istringstream in(input);
    std::ostringstream out;
    // A new presenter for every input, so its count of cancels starts from zero.
    TTerminalPresenter presenter(in, out);
    TDialogPresenterScope scope(presenter);
    TOpenDialog dialog(nullptr);
    EXPECT_FALSE(dialog.Execute()) << "input \"" << input << "\"";
    EXPECT_EQ(presenter.Cancels(), 1) << "input \"" << input << "\"";
    EXPECT_THAT(out.str(), HasSubstr("(cancelled)\n"));
  }
}

}  // namespace
