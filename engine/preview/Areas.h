// The catalogue's areas seen through the printing library's windows: which windows show an
// area's texts, and an area named on the command line.
#pragma once

#include "Dxpsdialogs.h"
#include "LumaroPrintSys3Catalogue.h"

#include <string_view>
#include <vector>

namespace Engine::Areas {

// The area named by its 1-based number, its heading, or the start of exactly one heading (ASCII
// case ignored). Anything else: Engine::Errors::EToolError exit 2.
const Lumaroprintsys3::TCatalogueArea& FindArea(std::string_view name);

// Windows that together show every text of `area`, in the library's window order: each one
// chosen because it shows the most of the area's texts not shown by those chosen before.
std::vector<const Dxpsdialogs::TDialogView*> WindowsOfArea(const Lumaroprintsys3::TCatalogueArea& area);

}  // namespace Engine::Areas
