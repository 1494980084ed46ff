#include "Ps3Fit.h"

#include "Dxpsdialogs.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Ps3CodePage.h"
#include "Ps3IniScan.h"

#include <algorithm>
#include <map>
#include <string>

#include <utf8proc.h>

namespace Ps3fit {

namespace {

// Average advances at 8-point Tahoma, in pixels: enough to tell "fits easily" from "far too wide".
int Advance(char32_t c) {
  if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '\'' || c == '|' || c == 'i' ||
      c == 'j' || c == 'l' || c == 'f' || c == 't' || c == 'I' || c == 'r' || c == '(' || c == ')')
    return 3;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@' || c == '%') return 9;
  if ((c >= 'A' && c <= 'Z') || c >= 0xC0) return 7;
  return 6;
}

// An East Asian wide character at the host's font for those scripts.
constexpr int WideAdvance = 12;

// What a control's frame, box or padding takes from its width.
int Chrome(Dxpsdialogs::TControlKind kind) {
  using K = Dxpsdialogs::TControlKind;
  switch (kind) {
    case K::Button:
      return 10;
    case K::Check:
    case K::Radio:
      return 17;
    case K::Tab:
    case K::Status:
      return 12;
    case K::Item:
    case K::Column:
    case K::Cell:
    case K::Property:
      return 8;
    case K::Group:
      return 6;
    default:
      return 0;
  }
}

struct TRoom {
  int Pixels = 0;
  const Dxpsdialogs::TControl* Control = nullptr;
  const Dxpsdialogs::TDialogView* Window = nullptr;
};

}  // namespace

int EstimatedWidth(std::string_view utf8) {
  const std::string shown = Dxpsdialogs::StripAccelerator(utf8).str();
  int width = 0;
  for (std::size_t i = 0; i < shown.size();) {
    const std::size_t length = std::max<std::size_t>(Ps3codepage::Utf8SequenceAt(shown, i), 1);
    utf8proc_int32_t cp = 0;
    if (utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(shown.data() + i),
                         static_cast<utf8proc_ssize_t>(length), &cp) <= 0)
      cp = 0xFFFD;  // a byte of no character, shown as the replacement character
    // A combining mark takes no room of its own; an East Asian wide character is about a square.
    const int columns = utf8proc_charwidth(cp);
    width += columns == 0 ? 0 : columns == 2 ? WideAdvance : Advance(static_cast<char32_t>(cp));
    i += length;
  }
  return width;
}

std::vector<Ps3check::TFinding> TooWide(std::string_view content, const Ps3codepage::TCodePage& codePage) {
  std::map<const System::TResStringRec*, TRoom> rooms;  // the narrowest fixed-size place of each text
  for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs())
    for (const Dxpsdialogs::TControl& c : v.Controls) {
      if (c.Width <= 0) continue;
      TRoom& room = rooms[c.Text];
      // A control wider than its window shows no more than the window holds.
      const int pixels = std::min(c.Width, Dxpsdialogs::ClientWidth(v)) - Chrome(c.Kind);
      if (!room.Control || pixels < room.Pixels) room = {pixels, &c, &v};
    }

  std::vector<Ps3check::TFinding> findings;
  const Ps3iniscan::TIniScan scan(content);
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) {
    const auto room = rooms.find(e.ResourceString);
    if (room == rooms.end()) continue;
    const Ps3iniscan::TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey);
    if (!line) continue;
    const int width = EstimatedWidth(codePage.ToUtf8(line->Value));
    if (width <= room->second.Pixels) continue;
    const std::string key(e.IniKey);
    findings.push_back({line->Number,
                        key,
                        "too-wide",
                        key + ": about " + std::to_string(width) + " px wide, more than the " +
                            std::to_string(room->second.Pixels) + " px of its " +
                            Dxpsdialogs::KindName(room->second.Control->Kind) + " in the " + room->second.Window->Name +
                            " window (lumaro-ps3 preview measures it exactly)",
                        {}});
  }
  return findings;
}

}  // namespace Ps3fit
