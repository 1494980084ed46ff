/*
 * Turns the catalogue table into two constant arrays at compile time: one row per text, and the
 * areas that group those rows. A middle array, Marks, keeps headings and texts in table order; it
 * is checked first, then MakeAreas counts along it to find each area's first and last position.
 */
#include "LumaroPrintSys3Catalogue.h"

#include "Dxpsres.h"

#include <algorithm>

namespace Lumaroprintsys3 {

namespace {
// The macro's parameters are named apart from the fields, which the designators spell.
constexpr TCatalogueEntry Entries[] = {
#define LUMARO_TEXT(Name, Id, Key)                                  \
  {.Position = static_cast<std::size_t>(TCatalogueIndex::Name) + 1, \
   .Property = #Name,                                               \
   .ResourceIdentifier = #Id,                                       \
   .IniKey = Key,                                                   \
   .ResourceString = Dxpsres::Id,                                   \
   .Text = &TLumaroPrintSys3::Name},
#include "LumaroPrintSys3Catalogue.def"
};
static_assert(std::size(Entries) == CatalogueSize);

// The table's rows in order, each an area's heading or nullptr for a text.
constexpr const char* Marks[] = {
#define LUMARO_AREA(Heading) Heading,
#define LUMARO_TEXT(Property, ResourceId, IniKey) nullptr,
#include "LumaroPrintSys3Catalogue.def"
};

constexpr bool AreasCoverEveryTextOnce() {
  // Texts before the first heading would belong to no area, and a heading at the end would have no
  // texts.
  if (Marks[0] == nullptr || Marks[std::size(Marks) - 1] != nullptr) return false;
  for (std::size_t i = 1; i < std::size(Marks); ++i)
    if (Marks[i - 1] != nullptr && Marks[i] != nullptr) return false;
  return true;
}
static_assert(AreasCoverEveryTextOnce(), "the table opens with an area marker, and no area is empty");

constexpr std::size_t AreaCount = static_cast<std::size_t>(
    std::count_if(std::begin(Marks), std::end(Marks), [](const char* m) { return m != nullptr; }));

// Example: heading A, two texts, heading B, one text. A starts as {1, 0} and its Last grows to 2;
// B starts as {3, 2} and ends at 3.
constexpr std::array<TCatalogueArea, AreaCount> MakeAreas() {
  std::array<TCatalogueArea, AreaCount> areas{};
  std::size_t area = 0;
  std::size_t position = 0;
  // areas[area - 1] needs a heading before the first text, which the assertion above ensures.
  for (const char* mark : Marks) {
    if (mark != nullptr)
      areas[area++] = {position + 1, position, mark};
    else
      areas[area - 1].Last = ++position;
  }
  return areas;
}
constexpr std::array<TCatalogueArea, AreaCount> Areas = MakeAreas();
}  // namespace

std::span<const TCatalogueEntry> CatalogueEntries() noexcept { return Entries; }
std::span<const TCatalogueArea> CatalogueAreas() noexcept { return Areas; }

}  // namespace Lumaroprintsys3
