/*
 * Gives the palette the component's metaclass, which carries the factory that makes instances.
 */
#include "LumaroPrintSys3Reg.h"

#include "LumaroPrintSys3.h"
#include "Registration.h"

namespace Lumaroprintsys3 {

void Register() { Classes::RegisterComponents("ExpressPrinting System", {&TLumaroPrintSys3::StaticClass()}); }

}  // namespace Lumaroprintsys3
