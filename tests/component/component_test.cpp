/*
 * Runs TLumaroPrintSys3 against a recorder that logs loads and replacements of resource strings.
 * Construction loads the texts into the component's fields, assignments change only those fields,
 * and Connect or SetConnected(true) writes them to the strings that Dxpsres::ShownText reads.
 * Catalogue order is part of the contract, because a failure at entry k must leave just the
 * entries before it done. The second fixture adds the unit's default instance, which the
 * application owns and which applies nothing when connected; its start-ups and shut-downs are
 * counted and have to balance.
 */
#include "CatalogueExceptions.h"
#include "Cxclasses.h"
#include "Dxpsres.h"
#include "Forms.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "PlatformRecorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Lumaroprintsys3;
using LumaroTest::CatalogueExceptions;
using LumaroTest::TCatalogueException;
using LumaroTest::TPlatformRecorder;

namespace {

// Checks that `calls` is one full walk: every entry's resource string once, in catalogue order.
void ExpectFullWalk(const std::vector<LumaroTest::TCall>& calls, std::size_t from = 0) {
  // `from` skips the calls of earlier passes. Calls after the walk aren't looked at, so callers
  // check the total themselves. A failed ASSERT leaves only this helper, not the calling test.
  const auto entries = CatalogueEntries();
  ASSERT_GE(calls.size(), from + entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    ASSERT_EQ(calls[from + i].Rec, entries[i].ResourceString)
        << "call " << from + i << " entry " << entries[i].Property;
}

class ComponentTest : public ::testing::Test {
 protected:
  // Being a fixture member, it exists before the test body runs and so sees the loads of
  // components constructed there.
  TPlatformRecorder Recorder;
};

TEST_F(ComponentTest, ConstructionReadsEveryTextOnceInOrderAndAppliesNothing) {
  TLumaroPrintSys3 c(nullptr);
  ASSERT_EQ(Recorder.Loads.size(), CatalogueSize);
  ExpectFullWalk(Recorder.Loads);
  EXPECT_EQ(Recorder.Loads.front().Rec, Dxpsres::sdxBtnOK);
  EXPECT_EQ(Recorder.Loads.back().Rec, Dxpsres::sdxGigaBytes);
  const auto entries = CatalogueEntries();
  // Text is a pointer to member, so the catalogue reaches each field without naming it.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(c.*entries[i].Text, Recorder.Loads[i].Text);
  EXPECT_TRUE(Recorder.Sets.empty());
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(c.Version(), "3.0");
}

TEST_F(ComponentTest, ConnectAppliesEveryCurrentTextInOrderEmptyOnesIncluded) {
  TLumaroPrintSys3 c(nullptr);
  c.BtnOK = "Okay";
  c.Name0 = "";
  c.DataToPrintDoesnotExist = "Nichts zu drucken";
  c.Connect();  // Connected is false: Connect applies all the same
  ASSERT_EQ(Recorder.Sets.size(), CatalogueSize);
  ExpectFullWalk(Recorder.Sets);
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(Recorder.Sets[i].Text, (c.*entries[i].Text).str());
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnOK), "Okay");
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxName), "");
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxDataToPrintDoesNotExist), "Nichts zu drucken");
}

TEST_F(ComponentTest, RenamedEntriesUseTheirOwnResourceStrings) {
  TLumaroPrintSys3 c(nullptr);
  for (const TCatalogueException& k : CatalogueExceptions) {
    EXPECT_EQ(c.*k.Text, System::LoadResString(k.ResourceString)) << k.ResourceIdentifier;
    // Each text carries its own identifier, so two entries that swapped their resource strings
    // would be noticed.
    c.*k.Text = AnsiString("replaced ") + k.ResourceIdentifier;
  }
  c.Connect();
  for (const TCatalogueException& k : CatalogueExceptions)
    EXPECT_EQ(Dxpsres::ShownText(k.ResourceString), AnsiString("replaced ") + k.ResourceIdentifier);
}

TEST_F(ComponentTest, AssigningATextAppliesNothingUntilConnect) {
  TLumaroPrintSys3 c(nullptr);
  const AnsiString before = Dxpsres::ShownText(Dxpsres::sdxBtnCancel);
  c.BtnCancel = "Abbrechen";
  EXPECT_TRUE(Recorder.Sets.empty());
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnCancel), before);
  c.Connect();
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnCancel), "Abbrechen");
}

TEST_F(ComponentTest, EveryAssignmentOfTrueAppliesAllTextsAndFalseAppliesNone) {
  TLumaroPrintSys3 c(nullptr);
  c.SetConnected(true);
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(Recorder.Sets.size(), CatalogueSize);
  c.SetConnected(true);
  // Assigning true again is no no-op: the whole catalogue is applied once more, and the second
  // pass starts at index CatalogueSize.
  EXPECT_EQ(Recorder.Sets.size(), 2 * CatalogueSize);
  ExpectFullWalk(Recorder.Sets, CatalogueSize);
  c.BtnOK = "changed";
  c.SetConnected(false);
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(Recorder.Sets.size(), 2 * CatalogueSize);
  EXPECT_NE(Dxpsres::ShownText(Dxpsres::sdxBtnOK), "changed");  // nothing restored, nothing applied
}

TEST_F(ComponentTest, VersionStaysThreeNought) {
  TLumaroPrintSys3 c(nullptr);
  // The setter accepts a value and drops it. The same has to hold through the property table, the
  // way a stored form would set it.
  c.SetVersion("9.9");
  EXPECT_EQ(c.Version(), "3.0");
  const Classes::TPropInfo* p = c.ClassType().FindProperty("version");
  ASSERT_NE(p, nullptr);
  p->SetStr(c, "1.0");
  EXPECT_EQ(p->GetStr(c), "3.0");
}

TEST_F(ComponentTest, TwoInstancesKeepSeparateTexts) {
  TLumaroPrintSys3 a(nullptr), b(nullptr);
  const AnsiString original = b.BtnHelp;
  a.BtnHelp = "Hilfe";
  // Loading changes the fields of this instance only. Nothing is connected here, so the resource
  // strings keep their texts and can serve as the reference for the other instance.
  a.LoadFromString("[ExpPrintingSystem3]\r\nsdxBtnClose=Schliessen\r\n");
  EXPECT_EQ(b.BtnHelp, original);
  EXPECT_EQ(b.BtnClose, System::LoadResString(Dxpsres::sdxBtnClose));
  EXPECT_EQ(a.BtnClose, "Schliessen");
}

TEST_F(ComponentTest, DestroyingAConnectedComponentLeavesItsTextsApplied) {
  auto c = std::make_unique<TLumaroPrintSys3>(nullptr);
  c->BtnApply = "Anwenden";
  c->SetConnected(true);
  c.reset();
  EXPECT_EQ(Dxpsres::ShownText(Dxpsres::sdxBtnApply), "Anwenden");
}

TEST_F(ComponentTest, ConstructorFailingAtEntryKLeavesItsOwnerAndPropagates) {
  // The first, a middle and the last entry, so that both ends of the walk are covered.
  for (std::size_t k : {std::size_t{1}, std::size_t{500}, CatalogueSize}) {
    Classes::TComponent owner(nullptr);
    // The load count is compared with k below, so the calls of the previous round have to go
    // first.
    Recorder.Clear();
    Recorder.FailLoadAt = k;
    EXPECT_THROW(new TLumaroPrintSys3(&owner), Sysutils::Exception) << k;
    // An exception from the constructor must also undo the registration with the owner, or the
    // owner would later destroy an object that no longer exists.
    EXPECT_EQ(owner.ComponentCount(), 0) << k;
    // The failing load is itself recorded and nothing is loaded after it.
    EXPECT_EQ(Recorder.Loads.size(), k);
  }
}

TEST_F(ComponentTest, ConnectFailingAtEntryKKeepsTheEarlierEntriesApplied) {
  TLumaroPrintSys3 c(nullptr);
  const auto entries = CatalogueEntries();
  // Every field gets a text that differs from the library's, so an applied entry can be told from
  // one left alone.
  for (const TCatalogueEntry& e : entries) c.*e.Text = AnsiString("new ") + e.Property;
  const std::size_t k = 700;
  Recorder.FailSetAt = k;
  EXPECT_THROW(c.SetConnected(true), Sysutils::Exception);
  EXPECT_TRUE(c.Connected());  // the flag keeps what was stored
  EXPECT_EQ(Recorder.Sets.size(), k);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // k counts from 1 and the failing entry is not applied: with k = 700, index 698 (entry 699) is
    // the last one applied and index 699 is the first one not.
    const bool applied = i + 1 < k;
    EXPECT_EQ(Dxpsres::ShownText(entries[i].ResourceString) == c.*entries[i].Text, applied) << entries[i].Property;
  }
}

TEST_F(ComponentTest, PublishedPropertiesAreConnectedVersionThenTheTextsInCatalogueOrder) {
  const auto props = TLumaroPrintSys3::StaticClass().Properties();
  // Two properties of the base class and two of the component come before the texts, which is why
  // the texts start at index 4.
  ASSERT_EQ(props.size(), 2 + 2 + CatalogueSize);
  EXPECT_STREQ(props[0]->Name, "Name");  // the base class's own first
  EXPECT_STREQ(props[1]->Name, "Tag");
  EXPECT_STREQ(props[2]->Name, "Connected");
  EXPECT_EQ(props[2]->Kind, Classes::TTypeKind::tkBoolean);
  EXPECT_STREQ(props[3]->Name, "Version");
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_STREQ(props[4 + i]->Name, entries[i].Property);
    EXPECT_EQ(props[4 + i]->Kind, Classes::TTypeKind::tkString);
    // Stored and without a default, a text is written to a form even when nobody changed it.
    EXPECT_TRUE(props[4 + i]->Stored);
    EXPECT_FALSE(props[4 + i]->HasDefault);
  }
}

TEST_F(ComponentTest, TextPropertiesByNameAreThePlainFields) {
  TLumaroPrintSys3 c(nullptr);
  // The lookup ignores case but returns the name as declared, with its own spelling of "Doesnot".
  const Classes::TPropInfo* p = c.ClassType().FindProperty("DATATOPRINTDOESNOTEXIST");
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->Name, "DataToPrintDoesnotExist");
  p->SetStr(c, "via table");
  EXPECT_EQ(c.DataToPrintDoesnotExist, "via table");
  EXPECT_EQ(p->GetStr(c), "via table");
  EXPECT_TRUE(Recorder.Sets.empty());
  // Only property names are found, not the resource identifiers that serve as INI keys.
  EXPECT_EQ(c.ClassType().FindProperty("sdxBtnOK"), nullptr);
  const Classes::TPropInfo* connected = c.ClassType().FindProperty("connected");
  ASSERT_NE(connected, nullptr);
  // Setting the flag through the table has the same effect as SetConnected(true): all texts are
  // applied.
  connected->SetOrd(c, 1);
  EXPECT_EQ(Recorder.Sets.size(), CatalogueSize);
}

// Read_IniFile and Write_IniFile only have a document while one of the four operations runs.
TEST_F(ComponentTest, TheWalksCalledOutsideAnOperationRaiseAndChangeNothing) {
  // Pairs each walk with its name, because the raised message must say which one was called.
  struct TWalk {
    const char* Name;
    void (TLumaroPrintSys3::*Run)(const AnsiString&);
  };
  for (const TWalk& walk : {TWalk{"Read_IniFile", &TLumaroPrintSys3::Read_IniFile},
                            TWalk{"Write_IniFile", &TLumaroPrintSys3::Write_IniFile}}) {
    TLumaroPrintSys3 c(nullptr);
    c.BtnOK = "Mine";
    // A try block rather than EXPECT_THROW, since the message is examined as well.
    try {
      (c.*walk.Run)("");
      ADD_FAILURE() << walk.Name << " raised nothing";
    } catch (const Sysutils::Exception& e) {
      EXPECT_NE(std::string(e.what()).find(walk.Name), std::string::npos) << e.what();
    }
    EXPECT_EQ(c.BtnOK, "Mine") << walk.Name;
    c.LoadFromString("[ExpPrintingSystem3]\r\nsdxBtnOK=Jawohl\r\n");  // the operations still work
    EXPECT_EQ(c.BtnOK, "Jawohl") << walk.Name;
  }
}

// The default instance and the unit's counted start-up. Forms is started around each test, as a
// host does before it starts the component's unit.
class DefaultInstanceTest : public ComponentTest {
 protected:
  void SetUp() override { Forms::Initialization(); }
  // Shutting Forms down destroys the application and what it owns, so the default instance must be
  // gone even if a test left it alive. A test that shuts Forms down itself has to start it again
  // for this call.
  void TearDown() override {
    Forms::Finalization();
    EXPECT_EQ(LumaroPrintSystem3, nullptr);
  }
};

TEST_F(DefaultInstanceTest, TwoStartUpsAndTwoShutDownsMakeAndFreeOneInstance) {
  Initialization();
  TLumaroPrintSys3* first = LumaroPrintSystem3;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Owner(), Forms::Application);
  Initialization();
  EXPECT_EQ(LumaroPrintSystem3, first);
  EXPECT_EQ(Forms::Application->ComponentCount(), 1);
  // The count goes 1, 2, 1, 0; only the first start-up constructs and only the last shut-down
  // frees.
  Finalization();
  EXPECT_EQ(LumaroPrintSystem3, first);
  Finalization();
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
  EXPECT_EQ(Forms::Application->ComponentCount(), 0);
  EXPECT_EQ(Recorder.Loads.size(), CatalogueSize);
}

TEST_F(DefaultInstanceTest, ConnectingTheDefaultInstanceAppliesNothing) {
  Initialization();
  // All three ways that apply the texts of an ordinary component are tried here: Connect, the flag
  // and the end of loading.
  LumaroPrintSystem3->Connect();
  LumaroPrintSystem3->SetConnected(true);
  LumaroPrintSystem3->Loaded();
  EXPECT_TRUE(Recorder.Sets.empty());
  // The default instance still takes new texts into its fields; only applying them is suppressed.
  LumaroPrintSystem3->LoadFromString("[ExpPrintingSystem3]\r\nsdxBtnOK=Jawohl\r\n");
  EXPECT_EQ(LumaroPrintSystem3->BtnOK, "Jawohl");
  LumaroPrintSystem3->Connect();
  EXPECT_TRUE(Recorder.Sets.empty());
  Finalization();
}

TEST_F(DefaultInstanceTest, ApplicationDestroyingTheInstanceClearsTheVariable) {
  Initialization();
  delete LumaroPrintSystem3;  // as the application object does when it destroys its components
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
  TLumaroPrintSys3 other(nullptr);
  // With the variable cleared, another component is treated as an ordinary one and applies its
  // texts.
  other.Connect();
  EXPECT_EQ(Recorder.Sets.size(), CatalogueSize);
  Finalization();  // finds nothing to free
}

TEST_F(DefaultInstanceTest, ApplicationShutDownFirstLeavesTheUnitNothingToFree) {
  Initialization();
  Forms::Finalization();  // the application object goes, with the default instance it owns
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
  Finalization();
  Forms::Initialization();  // for TearDown
}

TEST_F(DefaultInstanceTest, TheRulesFollowWhatTheVariableHoldsNow) {
  auto mine = std::make_unique<TLumaroPrintSys3>(nullptr);
  // The comparison is made with the variable at the time of the call, so a component that the unit
  // did not create is treated as the default instance as soon as the variable points to it.
  LumaroPrintSystem3 = mine.get();
  mine->Connect();
  EXPECT_TRUE(Recorder.Sets.empty());
  TLumaroPrintSys3* other = new TLumaroPrintSys3(nullptr);
  delete other;  // not the default instance: the variable stays
  EXPECT_EQ(LumaroPrintSystem3, mine.get());
  mine.reset();
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
}

TEST_F(DefaultInstanceTest, AFailedStartUpCountsForNothing) {
  // The third load fails, in the middle of constructing the default instance.
  Recorder.FailLoadAt = 3;
  EXPECT_THROW(Initialization(), Sysutils::Exception);
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
  EXPECT_EQ(Forms::Application->ComponentCount(), 0);

  // Zero turns the planned failure off. Had the failed attempt been counted, the next start-up
  // would create nothing and the single shut-down below would not be the last.
  Recorder.FailLoadAt = 0;
  Initialization();  // a first start-up again
  ASSERT_NE(LumaroPrintSystem3, nullptr);
  EXPECT_EQ(LumaroPrintSystem3->Owner(), Forms::Application);
  Finalization();  // and its shut-down the last
  EXPECT_EQ(LumaroPrintSystem3, nullptr);
}

TEST_F(DefaultInstanceTest, ShutDownsWithNothingStartedAreIgnored) {
  // Surplus shut-downs must not push the count below zero, or the start-up that follows would not
  // count as the first and would leave the variable null.
  Finalization();
  Finalization();
  Initialization();
  ASSERT_NE(LumaroPrintSystem3, nullptr);
  Finalization();
  EXPECT_EQ(LumaroPrintSystem3, nullptr);

  Forms::Finalization();  // balances SetUp
  Forms::Finalization();  // one too many
  EXPECT_EQ(Forms::Application, nullptr);
  Forms::Initialization();  // for TearDown: a first start-up again
  EXPECT_NE(Forms::Application, nullptr);
}

}  // namespace
