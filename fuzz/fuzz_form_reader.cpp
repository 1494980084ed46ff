// Classes::ReadComponentText over arbitrary bytes, with TComponent, TLumaroPrintSys3 and a widget
// class of every property kind registered. Checked on every input:
//   - the only failures are EReadError with "line L, column C: " first (and the widget's own
//     Loaded failure); after either, the owner holds nothing new and nothing is leaked (LSan);
//   - text that reads writes as text that reads again and writes as the same bytes.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes.h"
#include "FuzzCheck.h"
#include "LumaroPrintSys3.h"
#include "Streaming.h"

namespace {

using Classes::TComponent;
using Classes::TPersistent;
using Classes::TPropInfo;
using Classes::TTypeKind;
using System::AnsiString;

class ELoadedFailure : public Sysutils::Exception {
  using Exception::Exception;
};

// A component whose setter refuses one value and whose Loaded fails on another, so that both
// clean-up paths of the reader are reached.
class TFuzzWidget : public TComponent {
 public:
  explicit TFuzzWidget(TComponent* owner) : TComponent(owner) {}
  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }

  void Loaded() override {
    TComponent::Loaded();
    if (FCount == -1) throw ELoadedFailure("widget: Count -1 refused at Loaded");
  }

  std::int64_t FCount = 0;
  bool FEnabled = true;
  AnsiString FCaption;
};

std::int64_t GetCount(const TPersistent& o) { return static_cast<const TFuzzWidget&>(o).FCount; }
void SetCount(TPersistent& o, std::int64_t v) {
  if (v == 13) throw Sysutils::Exception("widget: Count 13 refused");
  static_cast<TFuzzWidget&>(o).FCount = v;
}
std::int64_t GetEnabled(const TPersistent& o) { return static_cast<const TFuzzWidget&>(o).FEnabled; }
void SetEnabled(TPersistent& o, std::int64_t v) { static_cast<TFuzzWidget&>(o).FEnabled = v != 0; }
AnsiString GetKind(const TPersistent&) { return "widget"; }

const TPropInfo WidgetProps[] = {
    {.Name = "Count", .Kind = TTypeKind::tkInteger, .GetOrd = &GetCount, .SetOrd = &SetCount, .HasDefault = true},
    {.Name = "Enabled",
     .Kind = TTypeKind::tkBoolean,
     .GetOrd = &GetEnabled,
     .SetOrd = &SetEnabled,
     .HasDefault = true,
     .Default = 1},
    Classes::FieldStringProp<&TFuzzWidget::FCaption>("Caption"),
    {.Name = "Kind", .Kind = TTypeKind::tkString, .GetStr = &GetKind, .Stored = false},  // read-only
};

const Classes::TMetaClass& TFuzzWidget::StaticClass() {
  static const Classes::TMetaClass meta(
      "TFuzzWidget", &TComponent::StaticClass(),
      [](TComponent* owner) -> TComponent* { return new TFuzzWidget(owner); }, WidgetProps);
  return meta;
}

bool HasPosition(const char* message) {
  // "line L, column C: "
  auto digits = [&](const char*& p) {
    const char* start = p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    return p != start;
  };
  const char* p = message;
  if (std::string_view(p).substr(0, 5) != "line ") return false;
  p += 5;
  if (!digits(p) || std::string_view(p).substr(0, 9) != ", column ") return false;
  p += 9;
  return digits(p) && std::string_view(p).substr(0, 2) == ": ";
}

std::unique_ptr<TComponent> Read(std::string_view text, TComponent& owner) {
  std::unique_ptr<TComponent> root(Classes::ReadComponentText(text, &owner));
  LUMARO_FUZZ_CHECK(root != nullptr, "a read returned no root");
  LUMARO_FUZZ_CHECK(owner.ComponentCount() == 1 && owner.Components(0) == root.get(), "the root is not the owner's");
  LUMARO_FUZZ_CHECK(!root->HasState(Classes::csLoading) && !root->HasState(Classes::csReading), "root still loading");
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Classes::RegisterClass(TComponent::StaticClass());
  Classes::RegisterClass(Lumaroprintsys3::TLumaroPrintSys3::StaticClass());
  Classes::RegisterClass(TFuzzWidget::StaticClass());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TComponent owner(nullptr);
  std::unique_ptr<TComponent> root;
  try {
    root = Read(Lumarofuzz::Bytes(data, size), owner);
  } catch (const Classes::EReadError& e) {
    LUMARO_FUZZ_CHECK(HasPosition(e.what()), e.what());
    LUMARO_FUZZ_CHECK(owner.ComponentCount() == 0, "a failed read left a component with the owner");
    return 0;
  } catch (const ELoadedFailure&) {
    LUMARO_FUZZ_CHECK(owner.ComponentCount() == 0, "a failing Loaded left a component with the owner");
    return 0;
  }

  const AnsiString written = Classes::WriteComponentText(*root);
  root.reset();
  LUMARO_FUZZ_CHECK(owner.ComponentCount() == 0, "the root did not leave its owner");
  std::unique_ptr<TComponent> again;
  try {
    again = Read(written.str(), owner);
  } catch (const Classes::EReadError& e) {
    std::fprintf(stderr, "written text:\n%s\n", written.c_str());
    LUMARO_FUZZ_CHECK(false, e.what());
  }
  LUMARO_FUZZ_CHECK(Classes::WriteComponentText(*again) == written, "written text does not read back the same");
  return 0;
}
