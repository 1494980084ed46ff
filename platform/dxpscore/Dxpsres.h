// Printing-library stand-in, unit Dxpsres: the library's resource strings.
#pragma once

#include "System.h"

namespace Dxpsres {

enum TResourceNumber : int {
#define DXPS_RESOURCESTRING(Identifier, Text) rn_##Identifier,
#include "Dxpsres.def"
  ResourceStringCount
};

// The library's string table, in resource-number order.
extern const System::TResStringRec ResourceStrings[ResourceStringCount];

// Each resource string under its identifier, as the unit exports it (`Dxpsres::sdxBtnOK`).
#define DXPS_RESOURCESTRING(Identifier, Text) \
  inline constexpr const System::TResStringRec* Identifier = &ResourceStrings[rn_##Identifier];
#include "Dxpsres.def"

// The text of `rec` as the library shows it now (its replacement, if cxLibrary holds one).
System::AnsiString ShownText(const System::TResStringRec* rec);

}  // namespace Dxpsres
