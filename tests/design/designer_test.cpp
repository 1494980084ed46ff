// The IDE stand-in: component registration, the palette, editor look-up by class and the designer.
#include "Designer.h"
#include "DesignIntf.h"
#include "Palette.h"
#include "Registration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A small class tree: TBase <- TMiddle <- TLeaf, and TOther beside it.
template <const char* Name, class TParent>
class TTestComponent : public TParent {
 public:
  explicit TTestComponent(Classes::TComponent* owner) : TParent(owner) {}
  static const Classes::TMetaClass& StaticClass() {
    // A function-local static gives each instantiation exactly one metaclass object, so its
    // address serves as the identity of the class, and the tests compare these pointers. Asking
    // the parent for its StaticClass here builds the parent's metaclass first, whatever order the
    // tests touch the classes in.
    static const Classes::TMetaClass meta(
        Name, &TParent::StaticClass(),
        [](Classes::TComponent* owner) -> Classes::TComponent* { return new TTestComponent(owner); }, {});
    return meta;
  }
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }
};

// These must be named arrays with static storage, because a string literal cannot be a template
// argument for a const char* parameter.
constexpr char BaseName[] = "TBase", MiddleName[] = "TMiddle", LeafName[] = "TLeaf", OtherName[] = "TOther";
using TBase = TTestComponent<BaseName, Classes::TComponent>;
using TMiddle = TTestComponent<MiddleName, TBase>;
using TLeaf = TTestComponent<LeafName, TMiddle>;
using TOther = TTestComponent<OtherName, Classes::TComponent>;

// Editors that tell themselves apart by their verbs.
template <int Verbs>
class TCountingEditor : public Designintf::TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
  int GetVerbCount() const override { return Verbs; }
  System::AnsiString GetVerb(int index) const override {
    // The text carries both the verb count and the index, so a caption shows which editor it came
    // from: TCountingEditor<2> yields "verb2.0" and "verb2.1". The index is not checked against
    // the count.
    return "verb" + std::to_string(Verbs) + "." + std::to_string(index);
  }
};

// Each test registers in a group of its own and frees it afterwards.
class DesignTest : public ::testing::Test {
 protected:
  // Registrations made in the test body fall into this group until the test opens another one.
  DesignTest() : FGroup(Designintf::NewEditorGroup()) {}
  ~DesignTest() override {
    Designintf::FreeEditorGroup(FGroup);
    // A test may have opened a further group, so group 0 is made current again and the choice does
    // not carry over into the next test.
    Designintf::SetCurrentEditorGroup(0);
    // The class registry outlives a test, and some tests expect GetClass to return null. All four
    // classes are therefore unregistered, including those the test never registered.
    for (const Classes::TMetaClass* c :
         {&TBase::StaticClass(), &TMiddle::StaticClass(), &TLeaf::StaticClass(), &TOther::StaticClass()})
      Classes::UnRegisterClass(*c);
  }
  int FGroup;
};

// No TComponentPalette exists in this test, and that is what "outside the IDE" means here. The
// final check makes sure the refused call did not leave the class in the registry either.
TEST_F(DesignTest, RegisterComponentsOutsideTheIdeIsRefused) {
  try {
    Classes::RegisterComponents("Page", {&TBase::StaticClass()});
    FAIL() << "no IDE, yet registered";
  } catch (const Classes::EComponentError& e) {
    EXPECT_THAT(e.what(), HasSubstr("not available outside the IDE"));
  }
  EXPECT_EQ(Classes::GetClass("TBase"), nullptr);
}

TEST_F(DesignTest, PaletteKeepsPagesAndClassesInRegistrationOrder) {
  Designintf::TComponentPalette palette;
  Classes::RegisterComponents("Second", {&TLeaf::StaticClass(), &TBase::StaticClass()});
  Classes::RegisterComponents("First", {&TOther::StaticClass()});
  // Naming "Second" again appends to the page that already exists, so TMiddle comes after TBase
  // there and the page keeps its place ahead of "First".
  Classes::RegisterComponents("Second", {&TMiddle::StaticClass()});
  std::vector<std::string> seen;
  for (const auto& page : palette.Pages()) {
    seen.push_back(page.Name.str() + ":");
    for (const auto& e : page.Entries) seen.emplace_back(e.Class->ClassName());
  }
  EXPECT_THAT(seen, ElementsAre("Second:", "TLeaf", "TBase", "TMiddle", "First:", "TOther"));
  // The look-up is spelled in lower case on purpose: class names are found regardless of case.
  EXPECT_EQ(Classes::GetClass("tmiddle"), &TMiddle::StaticClass()) << "registered for form files too";
  EXPECT_EQ(palette.Find("TOther")->Bitmap, nullptr) << "no module has a bitmap of that name";
}

TEST_F(DesignTest, PaletteRefusesAClassTwiceAndAddsNothingOfThatCall) {
  Designintf::TComponentPalette palette;
  Classes::RegisterComponents("Page", {&TBase::StaticClass()});
  // TOther stands before the offending TBase, so code that added classes while still checking
  // would leave TOther behind.
  EXPECT_THROW(Classes::RegisterComponents("Other", {&TOther::StaticClass(), &TBase::StaticClass()}),
               Classes::EComponentError);
  // Here the duplicate lies within a single call, so comparing only with classes already in the
  // palette would not catch it.
  EXPECT_THROW(Classes::RegisterComponents("Other", {&TOther::StaticClass(), &TOther::StaticClass()}),
               Classes::EComponentError);
  ASSERT_EQ(palette.Pages().size(), 1u);
  EXPECT_EQ(palette.Find("TOther"), nullptr);
  EXPECT_EQ(Classes::GetClass("TOther"), nullptr);
  EXPECT_THROW(Designintf::TComponentPalette second, Classes::EComponentError) << "one palette at a time";
}

TEST_F(DesignTest, RemovingAGroupTakesItsClassesAndEmptyPagesAway) {
  Designintf::TComponentPalette palette;
  Classes::RegisterComponents("Kept", {&TBase::StaticClass()});
  const int package = Designintf::NewEditorGroup();
  // The page "Kept" now holds classes of two groups: TBase from the fixture's group and TMiddle
  // from the package. The removal has to work by class, not by page.
  Classes::RegisterComponents("Kept", {&TMiddle::StaticClass()});
  Classes::RegisterComponents("Gone", {&TOther::StaticClass()});
  EXPECT_THAT(palette.ClassesOfGroup(package), ElementsAre(&TMiddle::StaticClass(), &TOther::StaticClass()));
  // The palette's entries and the editor registrations are dropped by separate calls, so unloading
  // a package takes both.
  palette.RemoveGroup(package);
  Designintf::FreeEditorGroup(package);
  // "Gone" lost its only class and disappears with it, while "Kept" survives because TBase is
  // still on it.
  ASSERT_EQ(palette.Pages().size(), 1u);
  EXPECT_EQ(palette.Pages()[0].Name, "Kept");
  EXPECT_THAT(palette.ClassesOfGroup(FGroup), ElementsAre(&TBase::StaticClass()));
}

TEST_F(DesignTest, EditorOfTheNearestRegisteredAncestorIsUsed) {
  Designintf::RegisterComponentEditor(TBase::StaticClass(), Designintf::EditorClass<TCountingEditor<1>>);
  Designintf::RegisterComponentEditor(TMiddle::StaticClass(), Designintf::EditorClass<TCountingEditor<2>>);
  struct TCase {
    const Classes::TMetaClass* Class;
    int Verbs;
  };
  // TLeaf has no editor of its own and takes the one of TMiddle, its nearest ancestor, hence 2 and
  // not 1. TOther and TComponent have no registered ancestor and fall back to TDefaultEditor,
  // which has no verbs.
  const TCase cases[] = {{&TBase::StaticClass(), 1},
                         {&TMiddle::StaticClass(), 2},
                         {&TLeaf::StaticClass(), 2},
                         {&TOther::StaticClass(), 0},
                         {&Classes::TComponent::StaticClass(), 0}};
  for (const TCase& c : cases) {
    // Declared before the editor so that it is destroyed after it, since the editor refers to the
    // component.
    std::unique_ptr<Classes::TComponent> component(c.Class->Create(nullptr));
    auto editor = Designintf::GetComponentEditor(component.get(), nullptr);
    EXPECT_EQ(editor->GetVerbCount(), c.Verbs) << c.Class->ClassName();
    EXPECT_EQ(editor->Component(), component.get());
    if (c.Verbs == 0) {
      EXPECT_NE(dynamic_cast<Designintf::TDefaultEditor*>(editor.get()), nullptr);
    }
  }
}

TEST_F(DesignTest, LaterRegistrationReplacesAndFreeingItsGroupRestoresTheEarlier) {
  Designintf::RegisterComponentEditor(TBase::StaticClass(), Designintf::EditorClass<TCountingEditor<1>>);
  const int package = Designintf::NewEditorGroup();
  Designintf::RegisterComponentEditor(TBase::StaticClass(), Designintf::EditorClass<TCountingEditor<3>>);
  // Looking up through TLeaf, which never gets an editor itself, shows that both the replacement
  // and the later restoration are seen by descendants too.
  EXPECT_EQ(Designintf::FindComponentEditor(TLeaf::StaticClass()), Designintf::EditorClass<TCountingEditor<3>>);
  Designintf::FreeEditorGroup(package);
  EXPECT_EQ(Designintf::FindComponentEditor(TLeaf::StaticClass()), Designintf::EditorClass<TCountingEditor<1>>);
}

TEST_F(DesignTest, BaseEditorDoesNothingButIsRecordedAndEditRunsVerbZero) {
  Designintf::TDesigner designer;
  Classes::TComponent* c = designer.CreateComponent(TBase::StaticClass());
  Designintf::TDefaultEditor none(c, &designer);
  none.Edit();
  EXPECT_TRUE(designer.ExecutedVerbs().empty()) << "no verbs, so Edit runs none";
  // The caption is filled in beforehand so that the check can tell an untouched item from one that
  // was cleared.
  Designintf::TMenuItem item{"caption"};
  none.PrepareItem(0, item);
  EXPECT_EQ(item.Caption, "caption");
  EXPECT_EQ(none.GetVerb(0), "");

  TCountingEditor<2> two(c, &designer);
  // Edit runs verb 0 through ExecuteVerb, whose base version records index and component in the
  // designer's history.
  two.Edit();
  ASSERT_EQ(designer.ExecutedVerbs().size(), 1u);
  EXPECT_EQ(designer.ExecutedVerbs()[0].Index, 0);
  EXPECT_EQ(designer.ExecutedVerbs()[0].Component, c);
  TCountingEditor<2> loose(c, nullptr);
  EXPECT_NO_THROW(loose.ExecuteVerb(1)) << "an editor without a designer";
}

TEST_F(DesignTest, DesignerNamesComponentsUniquely) {
  Designintf::TDesigner designer;
  EXPECT_EQ(designer.Form().Name(), "Form1");
  EXPECT_TRUE(designer.Form().HasState(Classes::csDesigning));
  Classes::TComponent* first = designer.CreateComponent(TBase::StaticClass());
  Classes::TComponent* second = designer.CreateComponent(TBase::StaticClass());
  // A new name is the class name without its leading T, followed by the lowest free number.
  EXPECT_EQ(first->Name(), "Base1");
  EXPECT_EQ(second->Name(), "Base2");
  EXPECT_TRUE(second->HasState(Classes::csDesigning));
  EXPECT_EQ(second->Owner(), &designer.Form());
  EXPECT_EQ(designer.Selection(), second) << "a dropped component is selected";
  // Renaming frees "Base1" while "Base2" stays in use, so the next two components become "Base1"
  // and then "Base3". A plain running counter would fail here.
  first->SetName("Renamed");
  EXPECT_EQ(designer.CreateComponent(TBase::StaticClass())->Name(), "Base1") << "the freed name is taken again";
  EXPECT_EQ(designer.CreateComponent(TBase::StaticClass())->Name(), "Base3");
}

TEST_F(DesignTest, DesignerSelectionAndVerbs) {
  Designintf::RegisterComponentEditor(TBase::StaticClass(), Designintf::EditorClass<TCountingEditor<2>>);
  Designintf::TDesigner designer;
  Classes::TComponent* base = designer.CreateComponent(TBase::StaticClass());
  // Creating this component moves the selection away from base, so the SelectByName that follows
  // has something to change. Its upper-case argument also shows that names match regardless of
  // case.
  designer.CreateComponent(TOther::StaticClass());
  designer.SelectByName("BASE1");
  EXPECT_EQ(designer.Selection(), base);
  std::vector<std::string> captions;
  for (const auto& item : designer.Verbs()) captions.push_back(item.Caption.str());
  EXPECT_THAT(captions, ElementsAre("verb2.0", "verb2.1"));
  designer.ExecuteVerb(1);
  EXPECT_EQ(designer.ExecutedVerbs().back().Index, 1);
  // With two verbs the valid indexes are 0 and 1, so 2 and -1 are the nearest values on either
  // side that must be refused.
  EXPECT_THROW(designer.ExecuteVerb(2), Classes::EComponentError);
  EXPECT_THROW(designer.ExecuteVerb(-1), Classes::EComponentError);
  EXPECT_THROW(designer.SelectByName("Nobody"), Classes::EComponentError);
  EXPECT_EQ(designer.Selection(), base) << "a failed select keeps the selection";
  designer.SelectByName("form1");
  EXPECT_EQ(designer.Selection(), &designer.Form());
  // A component without an owner does not belong to the designer's form, so it cannot be selected.
  Classes::TComponent stray(nullptr);
  EXPECT_THROW(designer.Select(&stray), Classes::EComponentError);
  // Selecting null is allowed and clears the selection; asking for verbs is what fails then.
  designer.Select(nullptr);
  EXPECT_THROW(designer.Verbs(), Classes::EComponentError);
}

TEST_F(DesignTest, DeletingComponentsOfClassesTakesDescendantsToo) {
  Designintf::TDesigner designer;
  designer.CreateComponent(TBase::StaticClass());
  designer.CreateComponent(TOther::StaticClass());
  // Created last, so it is the selected component when its class is deleted below.
  Classes::TComponent* leaf = designer.CreateComponent(TLeaf::StaticClass());
  EXPECT_EQ(designer.Selection(), leaf);
  const Classes::TMetaClass* gone[] = {&TMiddle::StaticClass(), &TOther::StaticClass()};
  // TLeaf descends from TMiddle and goes with it. TBase is an ancestor of TMiddle, not a
  // descendant, so "Base1" stays. The selection must become null, or it would point at the deleted
  // leaf.
  designer.DeleteComponentsOf(gone);
  ASSERT_EQ(designer.Form().ComponentCount(), 1);
  EXPECT_EQ(designer.Form().Components(0)->Name(), "Base1");
  EXPECT_EQ(designer.Selection(), nullptr);
}

}  // namespace
