// Unit LumaroPrintSys3, design-time part: its Register procedure.
#pragma once

namespace Lumaroprintsys3 {

// Puts TLumaroPrintSys3 on the palette page "ExpressPrinting System" (RegisterComponents), and
// nothing else. Throws what RegisterComponents throws (outside the IDE: EComponentError).
void Register();

}  // namespace Lumaroprintsys3
