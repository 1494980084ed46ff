// Form streaming of the real localizer component: every one of its texts survives the round trip.
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Streaming.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Lumaroprintsys3;

namespace {

// A distinct value per text, with quotes, control codes, non-ASCII bytes and, for some, length.
std::string ChangedText(std::size_t position) {
  std::string s = "#" + std::to_string(position) + " 'x'\r\n";
  s += static_cast<char>(position % 256);
  s += "\xE4\xFF";
  if (position % 7 == 0) s += std::string(position, static_cast<char>('a' + position % 26));
  return s;
}

TEST(StreamingComponent, ChangedTextsReadBackTheSameAll1096) {
  Classes::RegisterClass(TLumaroPrintSys3::StaticClass());
  Classes::TComponent form(nullptr);
  auto* original = new TLumaroPrintSys3(&form);
  original->SetName("LumaroPrintSys31");
  for (const TCatalogueEntry& e : CatalogueEntries()) original->*e.Text = ChangedText(e.Position);
  const AnsiString text = Classes::WriteComponentText(*original);

  Classes::TComponent owner(nullptr);
  Classes::TComponent* read = Classes::ReadComponentText(text, &owner);
  ASSERT_EQ(owner.ComponentCount(), 1);
  auto& back = dynamic_cast<TLumaroPrintSys3&>(*read);
  EXPECT_EQ(back.Name(), "LumaroPrintSys31");
  EXPECT_FALSE(back.Connected());
  std::size_t same = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    EXPECT_TRUE(back.*e.Text == original->*e.Text) << e.Property;
    same += back.*e.Text == ChangedText(e.Position);
  }
  EXPECT_EQ(same, CatalogueSize);
  EXPECT_EQ(Classes::WriteComponentText(back), text);
}

}  // namespace
