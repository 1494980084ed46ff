// What tests look at inside a TLumaroPrintSys3 that its interface does not show.
#pragma once

#include "LumaroPrintSys3.h"

namespace LumaroTest {

// Whether the component still refers to a load or save operation's INI document.
bool HoldsDocument(const Lumaroprintsys3::TLumaroPrintSys3& component) noexcept;

}  // namespace LumaroTest
