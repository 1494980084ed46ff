// Accelerator letters window by window: two controls of one window that the same Alt key reaches
// are a problem of the translation file.
//
// The windows are the layout table's (Dxpslayouts.def). The check applies to the windows whose
// controls are on screen together:
// - a Dialog window, except one made of buttons alone: that is the collection of the library's
//   shared buttons, each of which is checked again among the controls of the dialogs showing it;
// - a Menu window, one drop-down at a time: the items after a MenuHead row, up to the next one,
//   share a window. Heads are not compared with one another, nor are the items before a window's
//   first head, as the table does not say in which menu bar or drop-down they sit (summary-menu
//   gathers items of the View and Format menus and of a pop-up menu).
// Not checked: Properties windows (property captions gathered from all the designers), Messages
// (each message is a box of its own), Toolbar (hints show one at a time) and Table (sample data).
//
// A control's accelerator is the character after its first '&' that is not part of "&&" (a
// literal ampersand), in Unicode simple lower case after decoding from the file's code page, so
// that 'Ł' and 'ł' (Windows-1250) or 'Д' and 'д' (Windows-1251) are one key. In Japanese and
// Chinese texts the mark stands before a Latin letter in parentheses: "印刷(&P)".
//
// A control shows the file's text where the component reads one, else the library's own. A clash
// is reported when at least one of the two texts is the file's translation and the library's own
// texts of the two controls do not already share a letter: the library's texts clash in places
// ("W&hole Page" and "&Help" in the zoom dialog, or controls the table puts in one window that are
// never on screen together), and a translation is not held to more than the library's own pair
// (so a template, or a partial translation that keeps such a letter, checks clean).
#pragma once

#include "System.h"
#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Accelerators {

// The finding's kind; its Key is the text to change, OtherKey the control it clashes with.
inline constexpr std::string_view ConflictKind = "accelerator-conflict";

// The accelerator of the UTF-8 `text`, case-folded, as UTF-8; empty when it has none (no mark, a
// mark at the end, or an undecodable character after it).
std::string AcceleratorOf(std::string_view text);

// One set of controls sharing accelerators: a checked window, or one drop-down of a menu window.
struct TAcceleratorWindow {
  std::string Name;  // as messages name it: "the print window", "the drop-down under sdxMenuEdit in the menu window"
  std::vector<const System::TResStringRec*> Texts;  // in drawing order
};
// Every such set, in the layout table's order.
const std::vector<TAcceleratorWindow>& AcceleratorWindows();

// What one catalogue text shows: the file's, or the library's own.
struct TShownText {
  std::string_view Text;     // in the file's code page
  std::string_view Default;  // the library's own text, in the same code page
  std::size_t Line = 0;      // the line the component reads it from; 0 for the library's own text
  bool Translated = false;   // the file's text, differing from the library's
};

// One finding per pair of catalogue texts whose accelerators clash in one or more windows, as
// reported above: on the line of the translated one (of the later in drawing order when
// both are), naming both keys and every window they share. `texts[i]` belongs to the catalogue
// entry at position i + 1.
std::vector<Engine::Check::TFinding> Conflicts(std::span<const TShownText> texts,
                                               const Engine::CodePage::TCodePage& codePage);

}  // namespace Engine::Accelerators
