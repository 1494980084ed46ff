// Which property a stored form's name sets: the reader tries the properties after the last one it
// found first, and must land where the class's own look-up would, whatever the order, spelling or
// gaps of the names in the text.
#include "Streaming.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Classes;

// Sets the length of Values, Names and LookupProps together. The "Published" case below lists the
// indices 0 to 23 by hand, so a change here needs the same change there.
constexpr int PropCount = 24;

class TLookupWidget : public TComponent {
 public:
  using TComponent::TComponent;
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }
  // Slot i belongs to the property named "Prop" followed by i. All slots start at zero, so a
  // property the text leaves out can be told from one that was set.
  std::array<std::int64_t, PropCount> Values{};
};

// A class that publishes "Width" twice, the second spelt "WIDTH": the class's look-up answers with
// the first, so a text's "WIDTH" sets the first as well.
class TTwiceWidget : public TComponent {
 public:
  using TComponent::TComponent;
  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }
  std::int64_t First = 0, Second = 0;
};

// The index is a template argument, so both lambdas reach their slot without capturing anything.
// They cast without a check and fit only TLookupWidget objects.
template <int I>
TPropInfo IntProp(const char* name) {
  return {name,
          TTypeKind::tkInteger,
          nullptr,
          nullptr,
          [](const TPersistent& o) -> std::int64_t { return static_cast<const TLookupWidget&>(o).Values[I]; },
          [](TPersistent& o, std::int64_t v) { static_cast<TLookupWidget&>(o).Values[I] = v; },
          true,
          false,
          0};
}

// Must stand above LookupProps: objects in one file are initialised from top to bottom, and the
// table is filled from these strings through c_str().
const std::array<std::string, PropCount> Names = [] {
  std::array<std::string, PropCount> n;
  for (int i = 0; i < PropCount; ++i) n[static_cast<std::size_t>(i)] = "Prop" + std::to_string(i);
  return n;
}();

// Expands to IntProp<0>(Names[0].c_str()), IntProp<1>(Names[1].c_str()) and so on up to 23, so
// table position, name and slot agree.
template <std::size_t... I>
std::array<TPropInfo, PropCount> MakeProps(std::index_sequence<I...>) {
  return {IntProp<static_cast<int>(I)>(Names[I].c_str())...};
}
const std::array<TPropInfo, PropCount> LookupProps = MakeProps(std::make_index_sequence<PropCount>());

const TPropInfo TwiceProps[] = {
    {"Width", TTypeKind::tkInteger, nullptr, nullptr,
     [](const TPersistent& o) -> std::int64_t { return static_cast<const TTwiceWidget&>(o).First; },
     [](TPersistent& o, std::int64_t v) { static_cast<TTwiceWidget&>(o).First = v; }, true, false, 0},
    {"WIDTH", TTypeKind::tkInteger, nullptr, nullptr,
     [](const TPersistent& o) -> std::int64_t { return static_cast<const TTwiceWidget&>(o).Second; },
     [](TPersistent& o, std::int64_t v) { static_cast<TTwiceWidget&>(o).Second = v; }, true, false, 0},
};

const TMetaClass& TLookupWidget::StaticClass() {
  static const TMetaClass meta(
      "TLookupWidget", &TComponent::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TLookupWidget(owner); }, LookupProps);
  return meta;
}

const TMetaClass& TTwiceWidget::StaticClass() {
  static const TMetaClass meta(
      "TTwiceWidget", &TComponent::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TTwiceWidget(owner); }, TwiceProps);
  return meta;
}

struct TOrderCase {
  const char* Label;
  std::vector<int> Order;  // the properties the text names, in its order
  bool Upper;              // spelt in capitals
};

void PrintTo(const TOrderCase& c, std::ostream* os) { *os << c.Label; }

class PropertyOrder : public testing::TestWithParam<TOrderCase> {
 protected:
  // The reader finds the class by the name in the text, so registration has to come before the
  // first case; this runs once for the whole suite.
  static void SetUpTestSuite() { RegisterClass(TLookupWidget::StaticClass()); }
};

TEST_P(PropertyOrder, EveryNamedPropertyGetsItsOwnValue) {
  std::string text = "object W: TLookupWidget\n";
  for (int i : GetParam().Order) {
    std::string name = Names[static_cast<std::size_t>(i)];
    if (GetParam().Upper)
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Index 5 gives "Prop5 = 105", or "PROP5 = 105" in capitals. Starting at 100 keeps each value
    // distinct and away from the zero of an unset slot.
    text += "  " + name + " = " + std::to_string(100 + i) + "\n";
  }
  text += "end\n";
  std::unique_ptr<TComponent> read(ReadComponentText(text, nullptr));
  const auto& w = static_cast<const TLookupWidget&>(*read);
  std::array<std::int64_t, PropCount> want{};
  for (int i : GetParam().Order) want[static_cast<std::size_t>(i)] = 100 + i;
  // Compares the whole array, so a value in the wrong slot shows up both where it is missing and
  // where it landed.
  EXPECT_EQ(w.Values, want);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PropertyOrder,
    testing::Values(
        TOrderCase{
            "Published", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, false},
        TOrderCase{"GapsWithinReach", {0, 3, 4, 11, 12, 19, 23}, false},
        TOrderCase{"GapsBeyondReach", {0, 15, 1, 23}, false}, TOrderCase{"Reversed", {23, 20, 17, 9, 8, 2, 0}, false},
        TOrderCase{"RepeatedAndBack", {5, 6, 5, 6, 1, 7}, false}, TOrderCase{"Capitals", {0, 1, 2, 9, 10}, true}),
    [](const testing::TestParamInfo<TOrderCase>& param) { return std::string(param.param.Label); });

TEST(PropertyLookup, ANameTheClassPublishesTwiceSetsTheFirst) {
  RegisterClass(TTwiceWidget::StaticClass());
  std::unique_ptr<TComponent> read(
      ReadComponentText("object W: TTwiceWidget\n  Width = 1\n  WIDTH = 2\nend\n", nullptr));
  const auto& w = static_cast<const TTwiceWidget&>(*read);
  // Width = 1 sets First to 1, then WIDTH = 2 overwrites it. Second stays 0 although its published
  // spelling matches the text exactly.
  EXPECT_EQ(w.First, 2);
  EXPECT_EQ(w.Second, 0);
}

}  // namespace
