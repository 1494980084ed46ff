// Printing-library stand-in: its dialogs, drawn as text from the texts the library shows at that
// moment (replacements included), so a change of language can be seen without a screen.
#pragma once

#include "System.h"

#include <span>
#include <string_view>

namespace Dxpsdialogs {

struct TDialogView {
  const char* Name;  // "print", "pagesetup", "zoom"
  System::AnsiString (*Render)();
};

// Every dialog the library can draw, in a fixed order.
std::span<const TDialogView> Dialogs() noexcept;
// The dialog of that name (ASCII case ignored), or nullptr.
const TDialogView* FindDialog(std::string_view name) noexcept;

// A caption as shown on screen: "&&" becomes "&", any other "&" (the accelerator mark) is dropped.
System::AnsiString StripAccelerator(std::string_view caption);

}  // namespace Dxpsdialogs
