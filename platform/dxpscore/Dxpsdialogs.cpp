#include "Dxpsdialogs.h"

#include "Dxpsres.h"
#include "SysUtils.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace Dxpsdialogs {

using System::AnsiString;

System::AnsiString StripAccelerator(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out += caption[i];
      continue;
    }
    if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    }
  }
  return out;
}

namespace {

// A window marker in the control table: the rows after it, up to the next marker, are its controls.
constexpr TControl Marker{TControlKind::Caption, nullptr, -1};

constexpr TControl Controls[] = {
#define DXPS_WINDOW(Name, Kind, Width) Marker,
#define DXPS_CONTROL(Kind, Text, Width) {TControlKind::Kind, Dxpsres::Text, Width},
#include "Dxpslayouts.def"
};

struct THead {
  const char* Name;
  TWindowKind Kind;
  int Width;
};

constexpr THead Heads[] = {
#define DXPS_WINDOW(Name, Kind, Width) {#Name, TWindowKind::Kind, Width},
#include "Dxpslayouts.def"
};

constexpr bool IsMarker(const TControl& c) { return c.Width < 0; }

constexpr std::array<TDialogView, std::size(Heads)> MakeViews() {
  std::array<TDialogView, std::size(Heads)> views{};
  std::size_t window = 0;
  for (std::size_t i = 0; i < std::size(Controls); ++i) {
    if (!IsMarker(Controls[i])) continue;
    std::size_t end = i + 1;
    while (end < std::size(Controls) && !IsMarker(Controls[end])) ++end;
    views[window] = {Heads[window].Name, Heads[window].Kind, Heads[window].Width,
                     std::span<const TControl>(Controls + i + 1, end - i - 1)};
    ++window;
  }
  return views;
}

constexpr std::array<TDialogView, std::size(Heads)> Views = MakeViews();

// Inside "| " and " |".
constexpr std::size_t InnerWidth = MaxColumns - 4;
// Widest caption on a push button, tab or status panel, so that a few fit on one row.
constexpr std::size_t InlineTextWidth = 24;
// A list entry's cell: two to a row.
constexpr std::size_t ItemCell = 38;
// Lines of one message box; a longer text is cut.
constexpr std::size_t MessageLines = 8;
// Nothing on screen shows more than this; the rest of a huge text is not even looked at.
constexpr std::size_t LongestShown = MessageLines * InnerWidth;

class TByteColumns final : public TColumns {
 public:
  std::size_t Width(std::string_view text) const override { return text.size(); }
  std::size_t Fit(std::string_view text, std::size_t columns) const override { return std::min(text.size(), columns); }
};

// The text on screen; line breaks kept as '\n' for message boxes, else shown as blanks, like every
// other control character.
std::string Shown(const System::TResStringRec* rec, bool keepBreaks, const TColumns& columns) {
  const AnsiString raw = Dxpsres::ShownText(rec);
  std::string_view view = raw.str();
  // Cut well past what a message box wraps to, so that a cut text still overflows its box: first
  // by bytes, to look at no more of a huge text than needed, then between characters.
  view = view.substr(0, std::min(view.size(), 16 * LongestShown));
  view = view.substr(0, columns.Fit(view, 2 * LongestShown));
  std::string text = StripAccelerator(view).str();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one break
    const bool lineEnd = text[i] == '\r' || text[i] == '\n';
    // Any other control character (a tab, an escape) takes no column of its own and could act on
    // the terminal: a blank in its place.
    const auto c = static_cast<unsigned char>(text[i]);
    out += lineEnd ? (keepBreaks ? '\n' : ' ') : c < 0x20 || c == 0x7F ? ' ' : text[i];
  }
  return out;
}

class TTextWindow {
 public:
  TTextWindow(const TDialogView& view, const TColumns& columns) : FView(view), FCols(columns) {
    for (const TControl& c : view.Controls) FColumns += c.Kind == TControlKind::Column ? 1u : 0u;
    if (view.Kind == TWindowKind::Table && FColumns == 0) FColumns = 4;
  }

  AnsiString Render() {
    for (const TControl& c : FView.Controls) Add(c);
    EndRow();
    const std::size_t caption = FCols.Width(FCaption);
    std::size_t width = FCaption.empty() ? 0 : caption + 2;
    for (const std::string& l : FLines) width = std::max(width, FCols.Width(l));
    std::string out = FCaption.empty() ? "+" + std::string(width + 2, '-') + "+\n"
                                       : "+- " + FCaption + " " + std::string(width - caption - 1, '-') + "+\n";
    for (const std::string& l : FLines) out += "| " + Pad(l, width) + " |\n";
    out += "+" + std::string(width + 2, '-') + "+\n";
    return out;
  }

 private:
  // Cuts `text` to `width` columns, ending in the clip mark when anything was cut.
  std::string Clip(std::string text, std::size_t width) const {
    if (FCols.Width(text) <= width) return text;
    const std::size_t keep = width > ClipMark.size() ? width - ClipMark.size() : 0;
    text.resize(FCols.Fit(text, keep));
    return text + std::string(ClipMark.substr(0, width - keep));
  }

  // `s` with blanks after it up to `width` columns.
  std::string Pad(std::string s, std::size_t width) const {
    const std::size_t used = FCols.Width(s);
    if (used < width) s.append(width - used, ' ');
    return s;
  }

  // A message box's text, broken at blanks into lines of `width` columns.
  std::vector<std::string> Wrap(const std::string& text, std::size_t width) const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t breakAt = std::min(text.find('\n', start), text.size());
      std::string_view paragraph = std::string_view(text).substr(start, breakAt - start);
      do {
        std::size_t cut = FCols.Fit(paragraph, width);
        if (cut < paragraph.size()) {
          const std::size_t blank = paragraph.substr(0, cut + 1).rfind(' ');
          if (blank != std::string_view::npos && blank != 0) cut = blank;
          if (cut == 0) cut = paragraph.size();  // nothing fits at all: never loop
        }
        lines.emplace_back(paragraph.substr(0, cut));
        paragraph.remove_prefix(cut);
        while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
      } while (!paragraph.empty());
      start = breakAt + 1;
    }
    return lines;
  }

  void Line(std::string text) { FLines.push_back(Clip(std::move(text), InnerWidth)); }

  void EndRow() {
    if (!FRow.empty()) {
      while (!FRow.empty() && FRow.back() == ' ') FRow.pop_back();
      FLines.push_back(FRow);
    }
    FRow.clear();
    FRowWidth = 0;
    FRowKind.reset();
    FInRow = 0;
  }

  void Cell(TControlKind kind, const std::string& cell, std::size_t perRow) {
    const std::size_t width = FCols.Width(cell);
    if (FRowKind && (*FRowKind != kind || FInRow == perRow)) EndRow();
    if (FRowKind && FRowWidth + 1 + width > InnerWidth) EndRow();
    if (!FRow.empty()) {
      FRow += ' ';
      ++FRowWidth;
    }
    FRow += cell;
    FRowWidth += width;
    FRowKind = kind;
    ++FInRow;
  }

  void Add(const TControl& c) {
    const bool message = c.Kind == TControlKind::Message;
    const std::string text = Shown(c.Text, message, FCols);
    if (IsInline(c.Kind)) {
      switch (c.Kind) {
        case TControlKind::Button:
          Cell(c.Kind, "[ " + Clip(text, InlineTextWidth) + " ]", InnerWidth);
          break;
        case TControlKind::Tab:
          Cell(c.Kind, "/ " + Clip(text, InlineTextWidth) + " \\", InnerWidth);
          break;
        case TControlKind::Status:
          Cell(c.Kind, "| " + Clip(text, InlineTextWidth) + " |", InnerWidth);
          break;
        case TControlKind::Item:
          Cell(c.Kind, Pad(Clip(text, ItemCell - 1), ItemCell - 1), 2);
          break;
        default: {  // a table: headings and cells in columns
          const std::size_t columnWidth = (InnerWidth + 1) / FColumns - 1;
          Cell(c.Kind == TControlKind::Column ? TControlKind::Column : TControlKind::Cell,
               Pad(Clip(text, columnWidth), columnWidth), FColumns);
        }
      }
      return;
    }
    EndRow();
    switch (c.Kind) {
      case TControlKind::Caption:
        FCaption = Clip(text, InnerWidth - 2);
        break;
      case TControlKind::Label:
        Line(text);
        break;
      case TControlKind::Check:
        Line("[ ] " + text);
        break;
      case TControlKind::Radio:
        Line("( ) " + text);
        break;
      case TControlKind::Group: {
        const std::string head = "-- " + Clip(text, InnerWidth - 4) + " ";
        Line(head + std::string(InnerWidth - FCols.Width(head), '-'));
        break;
      }
      case TControlKind::Property:
        Line(Pad(Clip(text, InnerWidth - 14), InnerWidth - 14) + " [..........]");
        break;
      case TControlKind::MenuHead:
        Line(text);
        break;
      case TControlKind::MenuItem:
        Line("  " + text);
        break;
      case TControlKind::Hint:
        Line("[#] " + text);
        break;
      default: {  // a message box: the text wrapped, a blank line after it
        std::vector<std::string> lines = Wrap(text, InnerWidth - 4);
        if (lines.size() > MessageLines) {
          lines.resize(MessageLines);
          std::string& last = lines.back();
          last.resize(FCols.Fit(last, InnerWidth - 4 - ClipMark.size()));
          last += ClipMark;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) Line((i ? "    " : "(!) ") + lines[i]);
        FLines.emplace_back();
      }
    }
  }

  const TDialogView& FView;
  const TColumns& FCols;
  std::size_t FColumns = 0;
  std::string FCaption;
  std::vector<std::string> FLines;
  std::string FRow;
  std::size_t FRowWidth = 0;
  std::optional<TControlKind> FRowKind;
  std::size_t FInRow = 0;
};

}  // namespace

bool IsInline(TControlKind kind) noexcept {
  switch (kind) {
    case TControlKind::Button:
    case TControlKind::Tab:
    case TControlKind::Item:
    case TControlKind::Status:
    case TControlKind::Column:
    case TControlKind::Cell:
      return true;
    default:
      return false;
  }
}

const TColumns& ByteColumns() noexcept {
  static const TByteColumns columns;
  return columns;
}

System::AnsiString TDialogView::Render() const { return Render(ByteColumns()); }

System::AnsiString TDialogView::Render(const TColumns& columns) const { return TTextWindow(*this, columns).Render(); }

std::span<const TDialogView> Dialogs() noexcept { return Views; }

const TDialogView* FindDialog(std::string_view name) noexcept {
  for (const TDialogView& v : Views)
    if (Sysutils::SameText(v.Name, name)) return &v;
  return nullptr;
}

const char* KindName(TWindowKind kind) noexcept {
  switch (kind) {
    case TWindowKind::Dialog:
      return "dialog";
    case TWindowKind::Properties:
      return "properties";
    case TWindowKind::Messages:
      return "messages";
    case TWindowKind::Toolbar:
      return "toolbar";
    case TWindowKind::Menu:
      return "menu";
    case TWindowKind::Table:
      return "table";
  }
  return "window";
}

const char* KindName(TControlKind kind) noexcept {
  switch (kind) {
// clang-format off
#define DXPS_KIND(K, N) case TControlKind::K: return N;
    DXPS_KIND(Caption,  "caption")
    DXPS_KIND(Button,   "button")
    DXPS_KIND(Label,    "label")
    DXPS_KIND(Check,    "check")
    DXPS_KIND(Radio,    "radio")
    DXPS_KIND(Group,    "group")
    DXPS_KIND(Tab,      "tab")
    DXPS_KIND(Item,     "item")
    DXPS_KIND(Status,   "status")
    DXPS_KIND(Property, "property")
    DXPS_KIND(Column,   "column")
    DXPS_KIND(Cell,     "cell")
    DXPS_KIND(MenuHead, "menuhead")
    DXPS_KIND(MenuItem, "menuitem")
    DXPS_KIND(Hint,     "hint")
    DXPS_KIND(Message,  "message")
#undef DXPS_KIND
    // clang-format on
  }
  return "control";
}

}  // namespace Dxpsdialogs
