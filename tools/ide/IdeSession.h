// The command loop of lumaro-ide. A session owns the IDE's palette, designer (one form) and the
// packages it installed; it reads one command per line and writes results and errors as lines.
#pragma once

#include <iosfwd>

namespace Lumaroide {

// Runs commands from `in` until "quit" or the end of input; file dialogs read their answers from
// `in` as well. `generation` (7 or 11) selects the packages the host provides. A failing command
// prints one line "error: ..." and the session goes on. Forms must be started by the caller.
// Returns 0, or 1 (after an error line) when the session cannot start.
int RunSession(std::istream& in, std::ostream& out, int generation, bool interactive);

}  // namespace Lumaroide
