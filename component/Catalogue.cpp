/*
 * Expands the catalogue table twice at compile time, once into a row per text and once into ranges
 * over those rows, and hands both out as spans over constant arrays.
 */
#include "Catalogue.h"

#include "Dxpsres.h"

namespace Lumaroprintsys3 {

namespace {
// sizeof counts the closing zero, so a six-letter key gives 7 - 1 = 6.
constexpr TCatalogueEntry Entries[] = {
#define LUMARO_TEXT(Property, ResourceId, IniKey) \
  {static_cast<std::size_t>(TCatalogueIndex::Property) + 1, #Property, #ResourceId, IniKey, sizeof(IniKey) - 1, Dxpsres::ResourceId, &TLumaroPrintSys3::Property},
#include "Catalogue.def"
};
static_assert(std::size(Entries) == CatalogueSize);

constexpr TCatalogueArea Areas[] = {
#define LUMARO_AREA(FirstProperty, LastProperty, Heading)           \
  {static_cast<std::size_t>(TCatalogueIndex::FirstProperty) + 1, \
   static_cast<std::size_t>(TCatalogueIndex::LastProperty) + 1, Heading},
#include "Catalogue.def"
};
}  // namespace

std::span<const TCatalogueEntry> CatalogueEntries() noexcept { return Entries; }
std::span<const TCatalogueArea> CatalogueAreas() noexcept { return Areas; }

}  // namespace Lumaroprintsys3
