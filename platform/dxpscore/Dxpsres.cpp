#include "Dxpsres.h"

#include "Cxclasses.h"

namespace Dxpsres {

const System::TResStringRec ResourceStrings[ResourceStringCount] = {
#define DXPS_RESOURCESTRING(Identifier, Text) {#Identifier, rn_##Identifier},
#include "Dxpsres.def"
};

namespace {
const char* const DefaultTexts[ResourceStringCount] = {
#define DXPS_RESOURCESTRING(Identifier, Text) Text,
#include "Dxpsres.def"
};

// The module's string table is there as soon as the library is loaded, like a module's resources.
const bool Registered = (System::RegisterResourceStrings(ResourceStrings, DefaultTexts, ResourceStringCount), true);
}  // namespace

System::AnsiString ShownText(const System::TResStringRec* rec) { return Cxclasses::cxGetResourceString(rec); }

}  // namespace Dxpsres
