// Printing-library stand-in: its windows (dialogs, menus, tool bars, message boxes, designers'
// property lists, sample tables), laid out as data in Dxpslayouts.def and drawn as text from the
// texts the library shows at that moment (replacements included), so a change of language can be
// seen without a screen.
#pragma once

#include "System.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace Dxpsdialogs {

enum class TWindowKind { Dialog, Properties, Messages, Toolbar, Menu, Table };

enum class TControlKind {
  Caption,
  Button,
  Label,
  Check,
  Radio,
  Group,
  Tab,
  Item,
  Status,
  Property,
  Column,
  Cell,
  MenuHead,
  MenuItem,
  Hint,
  Message
};

struct TControl {
  TControlKind Kind;
  const System::TResStringRec* Text;
  int Width;  // pixels; 0 where the control sizes itself to its text
};

// How the text drawing measures the host's texts: in terminal columns, character by character in
// the host's code page, and never cut inside a character.
class TColumns {
 public:
  virtual ~TColumns() = default;
  // The columns `text` takes.
  virtual std::size_t Width(std::string_view text) const = 0;
  // The length in bytes of the longest start of `text` that takes at most `columns` columns,
  // ending between two characters.
  virtual std::size_t Fit(std::string_view text, std::size_t columns) const = 0;
};

// One byte, one column: an 8-bit code page whose every character is one column wide.
const TColumns& ByteColumns() noexcept;

// A TColumns over any measure with Columns(text) and FitColumns(text, columns).
template <class TMeasure>
class TColumnsOf final : public TColumns {
 public:
  explicit TColumnsOf(const TMeasure& measure) noexcept : FMeasure(measure) {}
  std::size_t Width(std::string_view text) const override { return FMeasure.Columns(text); }
  std::size_t Fit(std::string_view text, std::size_t columns) const override {
    return FMeasure.FitColumns(text, columns);
  }

 private:
  const TMeasure& FMeasure;
};

struct TDialogView {
  const char* Name;  // "print", "pagesetup", "zoom", "menu", ...
  TWindowKind Kind;
  int Width;  // pixels
  std::span<const TControl> Controls;

  // The window as text in the host's code page, at most MaxColumns columns wide as `columns`
  // measures them: a text too long for its place is cut and ends in ClipMark, so a long text
  // never passes for a short one. Without `columns`, ByteColumns().
  System::AnsiString Render() const;
  System::AnsiString Render(const TColumns& columns) const;
};

inline constexpr std::size_t MaxColumns = 80;
inline constexpr std::string_view ClipMark = ">>";
// What a window's frame and margins take from each side of its width, in pixels (a 1 px frame and
// 8 px of margin): its controls lie within Width - 2 * WindowInset.
inline constexpr int WindowInset = 9;
constexpr int ClientWidth(const TDialogView& view) noexcept { return view.Width - 2 * WindowInset; }
// The standard push button of the host, in pixels.
inline constexpr int ButtonWidth = 75;
inline constexpr int ButtonHeight = 25;

// Every window the library can draw, in a fixed order.
std::span<const TDialogView> Dialogs() noexcept;
// The window of that name (ASCII case ignored), or nullptr.
const TDialogView* FindDialog(std::string_view name) noexcept;

// Controls that stand side by side with neighbours of their kind (buttons, tabs, list entries,
// status panels, table headings and cells); all others take a line of their own.
bool IsInline(TControlKind kind) noexcept;

const char* KindName(TWindowKind kind) noexcept;
const char* KindName(TControlKind kind) noexcept;

// A caption as shown on screen: "&&" becomes "&", any other "&" (the accelerator mark) is dropped.
System::AnsiString StripAccelerator(std::string_view caption);

}  // namespace Dxpsdialogs
