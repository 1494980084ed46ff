// Views of the text catalogue (LumaroPrintSys3Catalogue.def) for code that walks it by position
// or name.
#pragma once

#include "LumaroPrintSys3.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace System {
struct TResStringRec;
}

namespace Lumaroprintsys3 {

enum class TCatalogueIndex : std::size_t {
#define LUMARO_TEXT(Property, ResourceId, IniKey) Property,
#include "LumaroPrintSys3Catalogue.def"
};

inline constexpr std::size_t CatalogueSize = 0
#define LUMARO_TEXT(Property, ResourceId, IniKey) +1
#include "LumaroPrintSys3Catalogue.def"
    ;
static_assert(CatalogueSize == 1096, "the catalogue holds 1096 texts");

struct TCatalogueEntry {
  std::size_t Position;  // 1-based
  const char* Property;
  const char* ResourceIdentifier;
  std::string_view IniKey;  // a view of a literal: the walks over the keys need no strlen
  const System::TResStringRec* ResourceString;
  AnsiString TLumaroPrintSys3::*Text;
};

// An area marker of the table with the rows it opens.
struct TCatalogueArea {
  std::size_t First;  // 1-based, inclusive
  std::size_t Last;
  const char* Heading;
};

// All entries in catalogue order.
std::span<const TCatalogueEntry> CatalogueEntries() noexcept;
// The runs of related texts in catalogue order; together they cover every entry once.
std::span<const TCatalogueArea> CatalogueAreas() noexcept;

}  // namespace Lumaroprintsys3
