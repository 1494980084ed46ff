// Form streaming over small component classes of its own, so that the RTL is tested alone.
#include "Streaming.h"

#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Classes;
using LumaroTest::ReadBytes;
using System::AnsiString;

namespace {

// What the test components saw, in order.
std::vector<std::string> Log;
// Component states seen by the Caption getter while a form was written.
std::vector<std::string> WriteLog;
// Goes up in the TStreamWidget constructor and down in its destructor, so panels count too. Plain
// TComponent and TStreamBroken objects are not counted.
int LiveComponents = 0;

// Gives two letters for the log: "LR" while both csLoading and csReading are set, "L-" once
// csReading is cleared, "--" outside loading.
std::string StateLetters(const TComponent& c) {
  std::string s;
  s += c.HasState(csLoading) ? 'L' : '-';
  s += c.HasState(csReading) ? 'R' : '-';
  return s;
}

// Test component whose setters, Loaded and Caption getter leave a trace in the global logs, and
// which can be told to fail while loading or while being written.
class TStreamWidget : public TComponent {
 public:
  explicit TStreamWidget(TComponent* owner) : TComponent(owner) { ++LiveComponents; }
  ~TStreamWidget() override { --LiveComponents; }
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }

  // The entry is logged before the base call, so its letters show the state on arrival. The throw
  // comes last, so a refusing component still appears in Log.
  void Loaded() override {
    Log.push_back("Loaded " + Name().str() + " " + StateLetters(*this));
    TComponent::Loaded();
    if (FailLoaded) throw Sysutils::Exception("Loaded refused");
  }

  // The entry starts with the component's name, for example "A.Checked LR", so it also shows that
  // the name was already set when the property arrived.
  void Record(const char* prop) { Log.push_back(Name().str() + "." + prop + " " + StateLetters(*this)); }

  AnsiString Caption;
  bool Enabled = true;
  bool Checked = false;
  std::int64_t Count = 0;
  AnsiString Note;  // published but not stored
  AnsiString Hint;  // published through its field (FieldStringProp), not stored
  // Can be switched on from a form text, because a property of the same name is published for it.
  // FailWrite has no property and is set from the tests' own code.
  bool FailLoaded = false;
  bool FailWrite = false;
};

// Adds two properties of its own to the inherited ones, so that the order of base and derived
// properties and look-up through the parent class can be observed.
class TStreamPanel : public TStreamWidget {
 public:
  using TStreamWidget::TStreamWidget;
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }

  AnsiString Title;
  std::int64_t Columns = 0;
};

// A class whose constructor fails once the base has joined the owner.
class TStreamBroken : public TComponent {
 public:
  // TComponent's constructor has finished when this throws, so the language runs its destructor
  // during unwinding, while the body of this class's destructor never runs.
  explicit TStreamBroken(TComponent* owner) : TComponent(owner) { throw Sysutils::Exception("constructor refused"); }
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }
};

// Shorthand for the accessors below. The cast is unchecked: W fits widgets and panels, since a
// panel is a widget, but P fits panels only.
TStreamWidget& W(TPersistent& o) { return static_cast<TStreamWidget&>(o); }
const TStreamWidget& W(const TPersistent& o) { return static_cast<const TStreamWidget&>(o); }
TStreamPanel& P(TPersistent& o) { return static_cast<TStreamPanel&>(o); }
const TStreamPanel& P(const TPersistent& o) { return static_cast<const TStreamPanel&>(o); }

// Table order is the order in which the writer puts the properties into the text. Entries with
// Stored set to false can be named in a form but are never written. Count gives HasDefault without
// a Default and so relies on zero, while Checked has no default and is written even when False.
const TPropInfo WidgetProps[] = {
    {.Name = "Caption",
     .Kind = TTypeKind::tkString,
     .GetStr = [](const TPersistent& o) -> AnsiString {
       const TStreamWidget& w = W(o);
       // Throws before the WriteLog entry is made, so a component that refuses to be written
       // leaves no trace there.
       if (w.FailWrite) throw Sysutils::Exception("getter refused");
       // Caption is stored and has no default, so the writer asks for it once per component.
       // WriteLog therefore gets one line for each component, in writing order.
       WriteLog.push_back(w.Name().str() + (w.HasState(csWriting) ? " W" : " -"));
       return w.Caption;
     },
     .SetStr =
         [](TPersistent& o, const AnsiString& v) {
           W(o).Caption = v;
           W(o).Record("Caption");
         }},
    {.Name = "Enabled",
     .Kind = TTypeKind::tkBoolean,
     .GetOrd = [](const TPersistent& o) -> std::int64_t { return W(o).Enabled; },
     .SetOrd =
         [](TPersistent& o, std::int64_t v) {
           // Booleans travel through the ordinal accessors as std::int64_t, so the value is turned
           // back into a bool here.
           W(o).Enabled = v != 0;
           W(o).Record("Enabled");
         },
     .HasDefault = true,
     .Default = 1},
    {.Name = "Checked",
     .Kind = TTypeKind::tkBoolean,
     .GetOrd = [](const TPersistent& o) -> std::int64_t { return W(o).Checked; },
     .SetOrd =
         [](TPersistent& o, std::int64_t v) {
           W(o).Checked = v != 0;
           W(o).Record("Checked");
         }},
    {.Name = "Count",
     .Kind = TTypeKind::tkInteger,
     .GetOrd = [](const TPersistent& o) -> std::int64_t { return W(o).Count; },
     .SetOrd =
         [](TPersistent& o, std::int64_t v) {
           W(o).Count = v;
           W(o).Record("Count");
         },
     .HasDefault = true},
    {.Name = "Note",
     .Kind = TTypeKind::tkString,
     .GetStr = [](const TPersistent& o) -> AnsiString { return W(o).Note; },
     .SetStr =
         [](TPersistent& o, const AnsiString& v) {
           W(o).Note = v;
           W(o).Record("Note");
         },
     .Stored = false},
    {.Name = "Refuse",
     .Kind = TTypeKind::tkString,
     .GetStr = [](const TPersistent&) -> AnsiString { return ""; },
     .SetStr = [](TPersistent&, const AnsiString& v) { throw EPropertyError("refused " + v.str()); },
     .Stored = false},
    {.Name = "FailLoaded",
     .Kind = TTypeKind::tkBoolean,
     .GetOrd = [](const TPersistent& o) -> std::int64_t { return W(o).FailLoaded; },
     .SetOrd = [](TPersistent& o, std::int64_t v) { W(o).FailLoaded = v != 0; },
     .Stored = false},
    {.Name = "Fixed",
     .Kind = TTypeKind::tkString,
     .GetStr = [](const TPersistent&) -> AnsiString { return "fixed"; },
     .Stored = false},
    [] {
      // FieldStringProp builds the entry from a pointer to the field, so no setter with a Record
      // call is involved and setting Hint leaves nothing in Log. The lambda is there because
      // Stored has to be changed after the entry is built.
      TPropInfo hint = FieldStringProp<&TStreamWidget::Hint>("Hint");
      hint.Stored = false;
      return hint;
    }(),
};

// Holds only what the panel adds. Caption, Count and the rest are reached through the parent class
// named in TStreamPanel::StaticClass.
const TPropInfo PanelProps[] = {
    {.Name = "Title",
     .Kind = TTypeKind::tkString,
     .GetStr = [](const TPersistent& o) -> AnsiString { return P(o).Title; },
     .SetStr =
         [](TPersistent& o, const AnsiString& v) {
           P(o).Title = v;
           W(o).Record("Title");
         }},
    {.Name = "Columns",
     .Kind = TTypeKind::tkInteger,
     .GetOrd = [](const TPersistent& o) -> std::int64_t { return P(o).Columns; },
     .SetOrd =
         [](TPersistent& o, std::int64_t v) {
           P(o).Columns = v;
           W(o).Record("Columns");
         }},
};

// The class object is a local static, built on the first call and the same one ever after. The
// tests rely on this when they compare classes by address.
const TMetaClass& TStreamWidget::StaticClass() {
  static const TMetaClass meta(
      "TStreamWidget", &TComponent::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TStreamWidget(owner); }, WidgetProps);
  return meta;
}

const TMetaClass& TStreamPanel::StaticClass() {
  static const TMetaClass meta(
      "TStreamPanel", &TStreamWidget::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TStreamPanel(owner); }, PanelProps);
  return meta;
}

const TMetaClass& TStreamBroken::StaticClass() {
  // The empty list means that this class publishes nothing of its own; what matters is the
  // factory, whose new expression throws.
  static const TMetaClass meta("TStreamBroken", &TComponent::StaticClass(),
                               [](TComponent* owner) -> TComponent* { return new TStreamBroken(owner); }, {});
  return meta;
}

// Has no C++ type behind it, only a class object with a null factory. A form that names it finds
// the class but cannot create an object, which the "AbstractClass" case expects as an error.
const TMetaClass& AbstractClass() {
  static const TMetaClass meta("TStreamAbstract", &TComponent::StaticClass(), nullptr, {});
  return meta;
}

// Stands below the property tables because the class objects built here take them, and
// initialisation within a file goes from top to bottom. The bool only gives the calls a place to
// run; the fixture checks it.
const bool Registered = [] {
  RegisterClass(TStreamWidget::StaticClass());
  RegisterClass(TStreamPanel::StaticClass());
  RegisterClass(TStreamBroken::StaticClass());
  RegisterClass(AbstractClass());
  return true;
}();

// LUMARO_TEST_DATA is a macro that has to come from the build and expand to a string literal
// naming the test data directory.
std::string DataPath(const std::string& name) { return std::string(LUMARO_TEST_DATA) + "/forms/" + name; }

std::string AllBytes() {
  std::string s;
  // The counter is an int because an unsigned char could never reach 256 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

// Common fixture: each test starts with empty logs and must end with no widget alive.
class StreamingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test goes on without its
    // classes registered.
    ASSERT_TRUE(Registered);
    // Both logs are globals and would otherwise still hold the entries of the test before.
    Log.clear();
    WriteLog.clear();
  }
  // Runs after the test body has returned, when its local owners and smart pointers have already
  // destroyed their components. What is still counted here has leaked.
  void TearDown() override { EXPECT_EQ(LiveComponents, 0) << "a test component outlived its test"; }
};

// Panel1 (all kinds of values) owning Widget1 (defaults) and Widget2, which owns Inner.
std::unique_ptr<TStreamPanel> MakeFixture() {
  // Only the panel is held by a smart pointer. The components made with plain new below belong to
  // the owner passed to them and are destroyed along with it.
  auto panel = std::make_unique<TStreamPanel>(nullptr);
  panel->SetName("Panel1");
  panel->SetTag(3);
  // The literal is split because a hex escape takes every hex digit that follows: "\xE4" directly
  // before "chen" would swallow the c as well.
  panel->Caption =
      "Abbre\xE4"
      "chen 'quoted'";
  panel->Enabled = false;
  panel->Checked = true;
  panel->Count = -12;
  // Note is published as not stored, so this value must be missing from the text and come back
  // empty after reading.
  panel->Note = "never written";
  panel->Title = "first part of a long string that goes on and on\r\nsecond part, which ends here";
  auto* w1 = new TStreamWidget(panel.get());
  w1->SetName("Widget1");
  auto* w2 = new TStreamWidget(panel.get());
  w2->SetName("Widget2");
  w2->Count = 7;
  auto* inner = new TStreamWidget(w2);
  inner->SetName("Inner");
  // The length is given because the string begins with a zero byte, at which a plain literal would
  // end. The nine bytes are the zero, "tab", a tab character and "here".
  inner->Caption = std::string("\0tab\there", 9);
  return panel;
}

TEST_F(StreamingTest, WritesTheGoldenText) {
  auto panel = MakeFixture();
  // Compared byte for byte, so a change in indentation, line ends or property order fails here
  // until panel.dfm is changed to match.
  EXPECT_EQ(WriteComponentText(*panel).str(), ReadBytes(DataPath("panel.dfm")));
}

TEST_F(StreamingTest, GoldenFileReadsBackToTheSameValuesAndText) {
  TComponent owner(nullptr);
  TComponent* root = ReadComponentFile(DataPath("panel.dfm"), &owner);
  ASSERT_EQ(owner.ComponentCount(), 1);
  ASSERT_EQ(owner.Components(0), root);
  ASSERT_EQ(&root->ClassType(), &TStreamPanel::StaticClass());
  const auto& panel = static_cast<const TStreamPanel&>(*root);
  // A second, freshly built fixture supplies the expected strings, so the long ones need not be
  // repeated here.
  auto expected = MakeFixture();
  EXPECT_EQ(panel.Name(), "Panel1");
  EXPECT_EQ(panel.Tag(), 3);
  EXPECT_EQ(panel.Caption, expected->Caption);
  EXPECT_FALSE(panel.Enabled);
  EXPECT_TRUE(panel.Checked);
  EXPECT_EQ(panel.Count, -12);
  EXPECT_EQ(panel.Note, "");
  EXPECT_EQ(panel.Title, expected->Title);
  ASSERT_EQ(panel.ComponentCount(), 2);
  EXPECT_EQ(panel.Components(0)->Name(), "Widget1");
  // Enabled equals its default and is missing from Widget1's text. The value true comes from the
  // field's initialiser, so initialiser and published default have to agree.
  EXPECT_TRUE(W(*panel.Components(0)).Enabled);
  TComponent* w2 = panel.Components(1);
  EXPECT_EQ(W(*w2).Count, 7);
  ASSERT_EQ(w2->ComponentCount(), 1);
  EXPECT_EQ(W(*w2->Components(0)).Caption, std::string("\0tab\there", 9));
  // Writing what was read must give the file's bytes again, which also covers differences that the
  // single checks above might miss.
  EXPECT_EQ(WriteComponentText(*root).str(), ReadBytes(DataPath("panel.dfm")));
}

TEST_F(StreamingTest, WritesStoredPropertiesBaseFirstLeavingOutDefaults) {
  TStreamPanel panel(nullptr);
  panel.SetName("P");
  // Every ordinal at its default: Tag, Enabled and Count drop out; Checked and Columns have none.
  EXPECT_EQ(WriteComponentText(panel).str(),
            "object P: TStreamPanel\n"
            "  Caption = ''\n"
            "  Checked = False\n"
            "  Title = ''\n"
            "  Columns = 0\n"
            "end\n");
  // Moves the three ordinals away from their defaults, so each now gets its line: Tag first from
  // TComponent, then the widget's properties, then the panel's. Note is set too but still stays
  // out.
  panel.SetTag(-1);
  panel.Enabled = false;
  panel.Count = 1;
  panel.Note = "x";
  EXPECT_EQ(WriteComponentText(panel).str(),
            "object P: TStreamPanel\n"
            "  Tag = -1\n"
            "  Caption = ''\n"
            "  Enabled = False\n"
            "  Checked = False\n"
            "  Count = 1\n"
            "  Title = ''\n"
            "  Columns = 0\n"
            "end\n");
}

TEST_F(StreamingTest, UnnamedComponentHasAHeaderWithoutName) {
  TStreamWidget w(nullptr);
  const std::string text = WriteComponentText(w).str();
  // Only the first line is compared. Without a name the colon goes as well, leaving just the
  // keyword and the class.
  EXPECT_EQ(text.substr(0, text.find('\n')), "object TStreamWidget");
  std::unique_ptr<TComponent> back(ReadComponentText(text, nullptr));
  EXPECT_EQ(back->Name(), "");
  EXPECT_EQ(&back->ClassType(), &TStreamWidget::StaticClass());
}

TEST_F(StreamingTest, EveryComponentCarriesCsWritingWhileWrittenAndNotAfter) {
  auto panel = MakeFixture();
  WriteComponentText(*panel);
  // Each component is written before the ones it owns, and those follow in the order they were
  // created, so Inner comes after Widget2.
  EXPECT_EQ(WriteLog, (std::vector<std::string>{"Panel1 W", "Widget1 W", "Widget2 W", "Inner W"}));
  std::vector<TComponent*> all{panel.get(), panel->Components(0), panel->Components(1),
                               panel->Components(1)->Components(0)};
  for (TComponent* c : all) EXPECT_FALSE(c->HasState(csWriting)) << c->Name();
}

TEST_F(StreamingTest, FailingGetterLeavesAndClearsCsWriting) {
  auto panel = MakeFixture();
  TComponent* inner = panel->Components(1)->Components(0);
  // Inner sits on the third level, so Panel1 and Widget2 are both still being written when its
  // getter throws. The flag has to be cleared on all three as the exception passes.
  W(*inner).FailWrite = true;
  try {
    WriteComponentText(*panel);
    ADD_FAILURE() << "no exception";
  } catch (const Sysutils::Exception& e) {
    EXPECT_STREQ(e.what(), "getter refused");
  }
  for (TComponent* c : {static_cast<TComponent*>(panel.get()), panel->Components(1), inner})
    EXPECT_FALSE(c->HasState(csWriting)) << c->Name();
}

TEST_F(StreamingTest, SetsPropertiesInTextOrderWhileLoadingThenCallsLoadedOncePerObject) {
  // Declared before root so that it is destroyed after it. The form is owned by this component and
  // held by the smart pointer as well, and deleting the form first takes it off the owner's list.
  TComponent owner(nullptr);
  std::unique_ptr<TComponent> root(
      ReadComponentText("object Root: TStreamPanel\n"
                        "  Columns = 2\n"
                        "  Caption = 'c'\n"
                        "  Count = 5\n"
                        "  object A: TStreamWidget\n"
                        "    Checked = True\n"
                        "    object A1: TStreamWidget\n"
                        "      Note = 'n'\n"
                        "    end\n"
                        "  end\n"
                        "  object B: TStreamWidget\n"
                        "    Enabled = False\n"
                        "  end\n"
                        "end\n",
                        &owner));
  // The name comes from the header before any property; every setter sees csLoading and
  // csReading; Loaded comes after the whole form, root first, with csReading already cleared.
  EXPECT_EQ(Log, (std::vector<std::string>{"Root.Columns LR", "Root.Caption LR", "Root.Count LR", "A.Checked LR",
                                           "A1.Note LR", "B.Enabled LR", "Loaded Root L-", "Loaded A L-",
                                           "Loaded A1 L-", "Loaded B L-"}));
  // Only A and B belong to the root directly; A1 hangs below A, as the nesting of the text says.
  ASSERT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->Components(0)->Components(0)->Owner(), root->Components(0));
  for (TComponent* c : {root.get(), root->Components(0), root->Components(0)->Components(0), root->Components(1)})
    EXPECT_EQ(c->ComponentState(), 0u) << c->Name();
  // Destroys the form ahead of its owner, which must then no longer list it.
  root.reset();
  EXPECT_EQ(owner.ComponentCount(), 0);
}

// A failure in Loaded comes after the text has been read in full, so it has no position and must
// arrive as the exception that was thrown, not wrapped in EReadError.
TEST_F(StreamingTest, ExceptionFromLoadedLeavesUnchangedAndDestroysTheForm) {
  TComponent owner(nullptr);
  try {
    ReadComponentText("object R: TStreamWidget\n  object A: TStreamWidget\n    FailLoaded = True\n  end\nend\n",
                      &owner);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    ADD_FAILURE() << "a Loaded failure is no read error: " << e.what();
  } catch (const Sysutils::Exception& e) {
    EXPECT_STREQ(e.what(), "Loaded refused");
  }
  // R had already finished its Loaded call when A refused. The form is still destroyed as a whole,
  // and the owner is left empty.
  EXPECT_EQ(Log, (std::vector<std::string>{"Loaded R L-", "Loaded A L-"}));
  EXPECT_EQ(owner.ComponentCount(), 0);
}

// ---- values ----

struct TRoundTrip {
  const char* Label;
  std::string Value;
};

// The seed is fixed and the generator's sequence is laid down by the C++ standard, so each run
// gets the same bytes and a failure can be repeated.
std::string RandomBytes(std::size_t n) {
  std::mt19937 gen(12345);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

void PrintTo(const TRoundTrip& p, std::ostream* os) { *os << p.Label; }

class StringRoundTrip : public StreamingTest, public ::testing::WithParamInterface<TRoundTrip> {};

TEST_P(StringRoundTrip, ReadsBackWhatWasWrittenAsPlainAsciiLines) {
  TStreamPanel panel(nullptr);
  panel.SetName("P");
  panel.Caption = GetParam().Value;
  // The reversed value makes a second string whose line breaks and quotes fall in other places,
  // and it runs through the derived class's property.
  panel.Title = std::string(GetParam().Value.rbegin(), GetParam().Value.rend());
  const std::string text = WriteComponentText(panel).str();

  std::size_t lineLength = 0;
  for (char c : text) {
    if (c == '\n') {
      lineLength = 0;
      continue;
    }
    // Holds whether char is signed or not: bytes from 0x80 up are either negative or above 0x7F
    // and fail one of the two comparisons.
    ASSERT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << int(static_cast<unsigned char>(c)) << " in the text";
    // 64 bytes a line, each at most "#nnn", plus indentation and " +".
    ASSERT_LE(++lineLength, 4u * 64 + 8) << "line too long";
  }
  std::unique_ptr<TComponent> back(ReadComponentText(text, nullptr));
  // Uses EXPECT_TRUE on the comparison, so a mismatch does not print both strings, which can be
  // four megabytes long.
  EXPECT_TRUE(P(*back).Caption.str() == panel.Caption.str());
  EXPECT_TRUE(P(*back).Title.str() == panel.Title.str());
}

// Exactly64 and Just65 lie on either side of the 64-byte line limit. QuotesAcrossLines is long
// enough for breaks to fall among quotes, each of which has to be doubled in the text.
INSTANTIATE_TEST_SUITE_P(
    Values, StringRoundTrip,
    ::testing::Values(TRoundTrip{"Empty", ""}, TRoundTrip{"Quote", "'"}, TRoundTrip{"Quotes", "''''"},
                      TRoundTrip{"Apostrophe", "it's"}, TRoundTrip{"Nul", std::string(1, '\0')},
                      TRoundTrip{"LineBreaks", "a\r\nb\nc\r"}, TRoundTrip{"Hash", "#13 not a code"},
                      TRoundTrip{"Exactly64", std::string(64, 'x')}, TRoundTrip{"Just65", std::string(65, 'x')},
                      TRoundTrip{"QuotesAcrossLines", std::string(200, '\'')}, TRoundTrip{"AllBytes", AllBytes()},
                      TRoundTrip{"AllBytesRepeated", AllBytes() + AllBytes() + AllBytes()},
                      TRoundTrip{"Random", RandomBytes(10000)},
                      TRoundTrip{"FourMegabytes", RandomBytes(std::size_t{1} << 22)}),
    [](const auto& param) { return std::string(param.param.Label); });

TEST_F(StreamingTest, LongStringGoesOnContinuationLinesJoinedByPlus) {
  TStreamWidget w(nullptr);
  w.SetName("W");
  // Makes 76 bytes: the 64 letters fill the first line, and the remaining 12 go on the second,
  // where CR and LF appear as codes in front of the quoted part.
  w.Caption = std::string(64, 'a') + "\r\n" + std::string(10, 'b');
  EXPECT_EQ(WriteComponentText(w).str(),
            "object W: TStreamWidget\n"
            "  Caption = \n"
            "    '" +
                std::string(64, 'a') +
                "' +\n"
                "    #13#10'bbbbbbbbbb'\n"
                "  Checked = False\n"
                "end\n");
}

TEST_F(StreamingTest, IntegersRoundTripOverTheWholeRange) {
  for (std::int64_t v : {INT64_MIN, INT64_MIN + 1, std::int64_t{-1}, std::int64_t{1}, INT64_MAX}) {
    TStreamPanel panel(nullptr);
    panel.Count = v;
    // Halving before negating keeps the result in range. For INT64_MIN it gives
    // 4611686018427387904, whereas negating INT64_MIN itself would overflow.
    panel.Columns = -(v / 2);
    panel.SetTag(v);
    std::unique_ptr<TComponent> back(ReadComponentText(WriteComponentText(panel), nullptr));
    EXPECT_EQ(P(*back).Count, v);
    EXPECT_EQ(P(*back).Columns, -(v / 2));
    EXPECT_EQ(back->Tag(), v);
  }
}

// One piece of property text and the values that must result. A field the text does not set is
// expected at its initial value.
struct TAccepted {
  const char* Label;
  const char* Line;  // the property line(s) inside the object
  const char* Caption;
  // Needed because a caption may contain zero bytes: "OnlyCodes" expects three bytes, the first of
  // them zero, where a length taken from the pointer would be 0.
  std::size_t CaptionLength;
  bool Checked;
  std::int64_t Count;
};

void PrintTo(const TAccepted& p, std::ostream* os) { *os << p.Label; }

class AcceptedText : public StreamingTest, public ::testing::WithParamInterface<TAccepted> {};

TEST_P(AcceptedText, ReadsTheValue) {
  const TAccepted& a = GetParam();
  const std::string text = std::string("object W: TStreamWidget\n") + a.Line + "\nend\n";
  std::unique_ptr<TComponent> back(ReadComponentText(text, nullptr));
  EXPECT_EQ(W(*back).Caption.str(), std::string(a.Caption, a.CaptionLength));
  EXPECT_EQ(W(*back).Checked, a.Checked);
  EXPECT_EQ(W(*back).Count, a.Count);
}

// A property bound to its field is set in place, not through a setter: the same text, the same bytes.
TEST_P(AcceptedText, ReadsTheValueIntoAFieldBoundProperty) {
  const TAccepted& a = GetParam();
  std::string line = a.Line;
  for (const char* spelling : {"Caption", "cAPTION"})
    for (std::size_t at; (at = line.find(spelling)) != std::string::npos;) line.replace(at, 7, "Hint");
  const std::string text = "object W: TStreamWidget\n" + line + "\nend\n";
  std::unique_ptr<TComponent> back(ReadComponentText(text, nullptr));
  EXPECT_EQ(W(*back).Hint.str(), std::string(a.Caption, a.CaptionLength));
  // Caption must stay empty, which shows that the value went to Hint and nowhere else.
  EXPECT_EQ(W(*back).Caption.str(), "");
  EXPECT_EQ(W(*back).Count, a.Count);
}

// A few values worked out: #039 is decimal 39, the quote character; '''' is one quote between
// delimiters, and joining it to '' adds nothing. In FalseAfterTrue the later line wins.
INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedText,
    ::testing::Values(TAccepted{"CodesBetweenParts", "Caption = 'a'#13#10'b'", "a\r\nb", 4, false, 0},
                      TAccepted{"OnlyCodes", "Caption = #0#255#039", "\0\xFF'", 3, false, 0},
                      TAccepted{"DoubledQuote", "Caption = 'It''s'", "It's", 4, false, 0},
                      TAccepted{"EmptyParts", "Caption = '''' + ''", "'", 1, false, 0},
                      TAccepted{"PlusAcrossLines", "Caption = \n  'ab' +\n\n      'cd'+'e' +\t#33", "abcde!", 6, false,
                                0},
                      TAccepted{"PlusAcrossCrLfLines", "Caption =\r\n 'ab' +\r\n 'cd'", "abcd", 4, false, 0},
                      TAccepted{"NonAsciiBytesInQuotes", "Caption = '\xE4\x01'", "\xE4\x01", 2, false, 0},
                      TAccepted{"CaselessNamesAndBooleans", "cAPTION = 'x'\nchecked = tRUE", "x", 1, true, 0},
                      TAccepted{"FalseAfterTrue", "Checked = True\nChecked = FALSE", "", 0, false, 0},
                      TAccepted{"PlusSign", "Count = +42", "", 0, false, 42},
                      TAccepted{"MinusZero", "Count = -0", "", 0, false, 0},
                      TAccepted{"MostNegative", "Count = -9223372036854775808", "", 0, false, INT64_MIN},
                      TAccepted{"TabsAndBlankLines", "\t\n  Count\t=\t3  \n\n", "", 0, false, 3}),
    [](const auto& param) { return std::string(param.param.Label); });

TEST_F(StreamingTest, KeywordsAndClassNamesIgnoreCase) {
  std::unique_ptr<TComponent> back(
      ReadComponentText("OBJECT w: tstreampanel\n Object tStreamWidget\n END\nEnd", nullptr));
  EXPECT_EQ(&back->ClassType(), &TStreamPanel::StaticClass());
  // Case is ignored when matching keywords and classes, but the name itself keeps the spelling of
  // the text.
  EXPECT_EQ(back->Name(), "w");
  ASSERT_EQ(back->ComponentCount(), 1);
}

// ---- malformed forms ----

struct TMalformed {
  const char* Label;
  std::string Text;
  std::size_t Line;
  std::size_t Column;
  const char* Fragment;  // part of the message after the position
};

void PrintTo(const TMalformed& p, std::ostream* os) { *os << p.Label; }

class MalformedForm : public StreamingTest, public ::testing::WithParamInterface<TMalformed> {};

TEST_P(MalformedForm, RaisesReadErrorAtThePositionAndLeavesNothing) {
  const TMalformed& m = GetParam();
  TComponent owner(nullptr);
  // Gives the owner something of its own, so the check below can tell "only the failed form was
  // removed" from "everything was removed".
  TComponent* existing = new TComponent(&owner);
  existing->SetName("Existing");
  std::string message;
  try {
    ReadComponentText(m.Text, &owner);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    message = e.Message().str();
  }
  const std::string position = "line " + std::to_string(m.Line) + ", column " + std::to_string(m.Column) + ": ";
  // Only the start of the message is compared with the position; the fragment may then follow
  // anywhere.
  EXPECT_EQ(message.substr(0, position.size()), position) << message;
  EXPECT_NE(message.find(m.Fragment), std::string::npos) << message;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), existing);
  // Checked here as well as in TearDown, because at this point the owner still exists: the reader
  // itself must have destroyed the partial form.
  EXPECT_EQ(LiveComponents, 0);
  // Setter entries such as "W1.Caption LR" are allowed, since properties before the fault were
  // set. An entry that begins with "Loaded" is not.
  for (const std::string& entry : Log) EXPECT_NE(entry.rfind("Loaded", 0), 0u) << entry;
}

const std::string W1 = "object W1: TStreamWidget\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedForm,
    ::testing::Values(
        TMalformed{"EmptyInput", "", 1, 1, "expected 'object', found end of input"},
        TMalformed{"OnlyBlanks", "  \n\t\n", 3, 1, "expected 'object'"},
        TMalformed{"NotObject", "obj W1: TStreamWidget\nend\n", 1, 1, "expected 'object', found 'obj'"},
        TMalformed{"NoName", "object : TStreamWidget\nend\n", 1, 8, "expected a component name"},
        TMalformed{"NoClassAfterColon", "object W1:\nend\n", 2, 1, "expected a class name after ':', found 'end'"},
        TMalformed{"MissingEnd", W1 + "  Caption = 'x'\n", 3, 1, "inside object W1: TStreamWidget begun at line 1"},
        TMalformed{"MissingNestedEnd", W1 + "  object A: TStreamWidget\n  end\n", 4, 1, "expected 'end'"},
        TMalformed{"MissingEquals", W1 + "  Caption 'x'\nend\n", 2, 11, "expected '=' after 'Caption'"},
        TMalformed{"MissingValue", W1 + "  Caption =\nend\n", 3, 1, "expected a value for 'Caption', found 'end'"},
        TMalformed{"StraySymbol", W1 + "  = 5\nend\n", 2, 3, "expected a property, 'object' or 'end', found '='"},
        TMalformed{"ControlByte", W1 + "  \x01\nend\n", 2, 3, "found character #1"},
        TMalformed{"UnterminatedString", W1 + "  Caption = 'abc\nend\n", 2, 13, "unterminated string"},
        TMalformed{"UnterminatedAtEnd", W1 + "  Caption = 'a'#10'", 2, 19, "unterminated string"},
        TMalformed{"CodeAbove255", W1 + "  Caption = 'a'#256\nend\n", 2, 16, "#256 is above 255"},
        TMalformed{"HugeCode", W1 + "  Caption = #99999999999999999999999\nend\n", 2, 13, "above 255"},
        TMalformed{"HashWithoutDigits", W1 + "  Caption = 'a'#x\nend\n", 2, 16, "character code after '#'"},
        TMalformed{"PlusWithoutString", W1 + "  Caption = 'a' +\nend\n", 3, 1, "expected a string after '+'"},
        TMalformed{"UnknownClass", "object W1: TNoSuchClass\nend\n", 1, 12, "class 'TNoSuchClass' not found"},
        TMalformed{"UnknownNestedClass", W1 + "  object A: TStreamWidget\n    object B: TNope\n    end\n  end\nend\n",
                   3, 15, "'TNope' not found"},
        TMalformed{"AbstractClass", "object W1: TStreamAbstract\nend\n", 1, 12, "cannot create TStreamAbstract"},
        TMalformed{"ConstructorThrows", W1 + "  object B: TStreamBroken\n  end\nend\n", 2, 13, "constructor refused"},
        TMalformed{"UnknownProperty", W1 + "  Colour = 1\nend\n", 2, 3, "TStreamWidget has no property 'Colour'"},
        TMalformed{"PanelPropertyOnWidget", W1 + "  Title = 'x'\nend\n", 2, 3, "no property 'Title'"},
        TMalformed{"StringForBoolean", W1 + "  Checked = 'True'\nend\n", 2, 13,
                   "Checked of W1: TStreamWidget takes True or False, found a string"},
        TMalformed{"IntegerForBoolean", W1 + "  Checked = 1\nend\n", 2, 13, "takes True or False, found integer '1'"},
        TMalformed{"OtherIdentForBoolean", W1 + "  Checked = Yes\nend\n", 2, 13, "found 'Yes'"},
        TMalformed{"IntegerForString", W1 + "  Caption = 5\nend\n", 2, 13, "takes a string"},
        TMalformed{"BooleanForInteger", W1 + "  Count = True\nend\n", 2, 11, "takes an integer"},
        TMalformed{"StringForInteger", W1 + "  Count = '5'\nend\n", 2, 11, "takes an integer"},
        TMalformed{"IntegerTooLarge", W1 + "  Count = 9223372036854775808\nend\n", 2, 11, "out of range"},
        TMalformed{"IntegerTooSmall", W1 + "  Count = -9223372036854775809\nend\n", 2, 11, "out of range"},
        TMalformed{"MalformedNumber", W1 + "  Count = 12ab\nend\n", 2, 11, "malformed number '12a'"},
        TMalformed{"ReadOnlyProperty", W1 + "  Fixed = 'y'\nend\n", 2, 3, "Fixed of W1: TStreamWidget is read-only"},
        TMalformed{"SetterThrows", W1 + "  Caption = 'x'\n  Refuse = 'now'\nend\n", 3, 3,
                   "setting Refuse of W1: TStreamWidget failed: refused now"},
        TMalformed{"SetterThrowsInNested", W1 + "  object A: TStreamWidget\n    Refuse = ''\n  end\nend\n", 3, 5,
                   "failed: refused"},
        TMalformed{"DuplicateName", W1 + "  object A: TStreamWidget\n  end\n  object a: TStreamWidget\n  end\nend\n", 4,
                   10, "already exists"},
        TMalformed{"PropertyAfterNestedObject", W1 + "  object A: TStreamWidget\n  end\n  Caption = 'x'\nend\n", 4, 3,
                   "expected 'object' or 'end', found 'Caption'"},
        TMalformed{"ExtraEnd", W1 + "end\nend\n", 3, 1, "unexpected 'end' after the root object's 'end'"},
        TMalformed{"SecondRoot", W1 + "end\nobject W2: TStreamWidget\nend\n", 3, 1, "unexpected 'object'"},
        TMalformed{"TrailingSymbol", W1 + "end\n.", 3, 1, "unexpected '.'"},
        TMalformed{"CrLfLines", "object W1: TStreamWidget\r\n  Bogus = 1\r\nend\r\n", 2, 3, "no property 'Bogus'"},
        TMalformed{"CrLines", "object W1: TStreamWidget\r\r  Bogus = 1\rend\r", 3, 3, "no property 'Bogus'"}),
    [](const auto& param) { return std::string(param.param.Label); });

std::string Nested(int depth) {
  std::string text;
  // Each level adds 21 bytes for its header line and 4 for its end line, 25 in all, so 26 per
  // level is enough room.
  text.reserve(static_cast<std::size_t>(depth) * 26);
  for (int i = 0; i < depth; ++i) text += "object TStreamWidget\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

TEST_F(StreamingTest, NestingOf100000LevelsIsRefusedAtTheFirstLevelTooDeep) {
  TComponent owner(nullptr);
  try {
    ReadComponentText(Nested(100000), &owner);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "line 257, column 1: objects nested deeper than 256 levels");
  }
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(StreamingTest, NestingOfExactly256LevelsReadsAndWritesBack) {
  const std::string text = Nested(MaxFormNesting);
  std::unique_ptr<TComponent> root(ReadComponentText(text, nullptr));
  // Starts at 1 for the root and adds one for each step to the first child, since every level here
  // holds at most one component.
  int depth = 1;
  for (TComponent* c = root.get(); c->ComponentCount() > 0; c = c->Components(0)) ++depth;
  EXPECT_EQ(depth, MaxFormNesting);
  // Has to come before the second read below, whose Loaded calls would be added to the same Log.
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const std::string& s) { return s.rfind("Loaded", 0) == 0; }),
            MaxFormNesting);
  std::unique_ptr<TComponent> again(ReadComponentText(WriteComponentText(*root), nullptr));
  depth = 1;
  for (TComponent* c = again.get(); c->ComponentCount() > 0; c = c->Components(0)) ++depth;
  EXPECT_EQ(depth, MaxFormNesting);
}

// ---- files ----

class StreamingFileTest : public StreamingTest {
 protected:
  LumaroTest::TScratchDir FScratch;
  // Initialised from FScratch, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  const std::filesystem::path FDir = FScratch.Path();
};

TEST_F(StreamingFileTest, WritesAndReadsAFile) {
  auto panel = MakeFixture();
  const std::string path = (FDir / "form.dfm").string();
  WriteComponentFile(*panel, path);
  EXPECT_EQ(ReadBytes(path), WriteComponentText(*panel).str());
  std::unique_ptr<TComponent> back(ReadComponentFile(path, nullptr));
  EXPECT_EQ(P(*back).Title, panel->Title);
  // Counts the directory's entries. One means that the form file is there and nothing else remains
  // from writing it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator()), 1)
      << "temporary file left behind";
}

TEST_F(StreamingFileTest, FailingGetterLeavesTheOldFileUntouched) {
  const std::string path = (FDir / "form.dfm").string();
  // The temporary stream is closed at the end of this statement, so "old" is on disk before the
  // form is written.
  std::ofstream(path) << "old";
  auto panel = MakeFixture();
  // Widget1 is the first child, so the failure comes when the panel's own properties have already
  // been read. Even then nothing may reach the existing file.
  W(*panel->Components(0)).FailWrite = true;
  EXPECT_THROW(WriteComponentFile(*panel, path), Sysutils::Exception);
  EXPECT_EQ(ReadBytes(path), "old");
}

TEST_F(StreamingFileTest, CreateErrorNamesThePathAndTheReason) {
  TStreamWidget w(nullptr);
  // The directory "missing" is never created, so creating the file in it has to fail.
  const std::string path = (FDir / "missing" / "form.dfm").string();
  try {
    WriteComponentFile(w, path);
    ADD_FAILURE() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_NE(e.Message().str().find(path), std::string::npos) << e.what();
    EXPECT_NE(e.Message().str().find("No such file or directory"), std::string::npos) << e.what();
  }
}

TEST_F(StreamingFileTest, OpenErrorNamesThePathAndTheReason) {
  struct TCase {
    std::string Path;
    const char* Reason;
  };
  // Covers a path that does not exist and one that is a directory. Both must be reported as
  // EFOpenError, each with its own reason.
  for (const TCase& c :
       {TCase{(FDir / "none.dfm").string(), "No such file or directory"}, TCase{FDir.string(), "Is a directory"}}) {
    TComponent owner(nullptr);
    try {
      ReadComponentFile(c.Path, &owner);
      ADD_FAILURE() << "no exception for " << c.Path;
    } catch (const EFOpenError& e) {
      EXPECT_NE(e.Message().str().find(c.Path), std::string::npos) << e.what();
      EXPECT_NE(e.Message().str().find(c.Reason), std::string::npos) << e.what();
    }
    EXPECT_EQ(owner.ComponentCount(), 0);
  }
}

TEST_F(StreamingFileTest, ReadErrorInAFileNamesThePathFirst) {
  const std::string path = (FDir / "bad.dfm").string();
  std::ofstream(path) << "object W: TStreamWidget\n  Caption = 1\nend\n";
  try {
    ReadComponentFile(path, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message().str().rfind(path + ": line 2, column 13: ", 0), 0u) << e.what();
  }
}

}  // namespace
