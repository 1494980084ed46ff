#include "engine/preview/Fit.h"

#include "Dxpsdialogs.h"
#include "IniLines.h"
#include "LumaroPrintSys3Catalogue.h"
#include "engine/codepage/CodePage.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include <utf8proc.h>

namespace Engine::Fit {

namespace {

// Average advances at 8-point Tahoma, in pixels: enough to tell "fits easily" from "far too wide".
int Advance(char32_t c) {
  if (c == ' ' || c == '.' || c == ',' || c == ':' || c == ';' || c == '!' || c == '\'' || c == '|' || c == 'i' ||
      c == 'j' || c == 'l' || c == 'f' || c == 't' || c == 'I' || c == 'r' || c == '(' || c == ')')
    return 3;
  if (c == 'm' || c == 'w' || c == 'M' || c == 'W' || c == '@' || c == '%') return 9;
  if (c >= 'A' && c <= 'Z') return 7;
  return 6;
}

// A full-width character (kana, CJK ideographs, full-width forms) takes about one em of the
// 11-pixel font, whichever font the host picks for the script.
constexpr int WideAdvance = 11;

// Beyond ASCII, by the character's properties: a letter with marks (é, Ó, ż) as wide as its base
// letter, another letter (Cyrillic, Greek, ł, ß) as a Latin letter of its case, a combining mark
// or control as nothing, anything else as a capital.
int AdvanceOf(utf8proc_int32_t c) {
  if (c < 0x80) return Advance(static_cast<char32_t>(c));
  const int columns = utf8proc_charwidth(c);
  if (columns == 0) return 0;
  if (columns == 2) return WideAdvance;
  std::array<utf8proc_int32_t, 4> parts{};
  int boundary = 0;
  const utf8proc_ssize_t n = utf8proc_decompose_char(c, parts.data(), static_cast<utf8proc_ssize_t>(parts.size()),
                                                     UTF8PROC_DECOMPOSE, &boundary);
  if (n > 1 && n <= static_cast<utf8proc_ssize_t>(parts.size()) && parts[0] < 0x80)
    return Advance(static_cast<char32_t>(parts[0]));
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
      return Advance('a');
    default:
      return Advance('A');
  }
}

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
      return 14;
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
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(shown.data());
  for (utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(shown.size()); left > 0;) {
    utf8proc_int32_t c = 0;
    utf8proc_ssize_t length = utf8proc_iterate(p, left, &c);
    if (length <= 0) {
      length = 1;
      c = 0xFFFD;  // a byte of no character, shown as the replacement character
    }
    width += AdvanceOf(c);
    p += length;
    left -= length;
  }
  return width;
}

std::vector<Engine::Check::TFinding> TooWide(std::string_view content, const Engine::CodePage::TCodePage& codePage) {
  std::map<const System::TResStringRec*, TRoom> rooms;  // the narrowest fixed-size place of each text
  for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs())
    for (const Dxpsdialogs::TControl& c : v.Controls) {
      if (c.Width <= 0) continue;
      TRoom& room = rooms[c.Text];
      // A control wider than its window shows no more than the window holds.
      const int pixels = std::min(c.Width, Dxpsdialogs::ClientWidth(v)) - Chrome(c.Kind);
      if (!room.Control || pixels < room.Pixels) room = {pixels, &c, &v};
    }

  std::vector<Engine::Check::TFinding> findings;
  const Inifiles::TIniLines scan(content);
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) {
    const auto room = rooms.find(e.ResourceString);
    if (room == rooms.end()) continue;
    const Inifiles::TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey);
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

}  // namespace Engine::Fit
