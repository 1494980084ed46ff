#include "Dxpsdialogs.h"

#include "Dxpsres.h"
#include "SysUtils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Dxpsdialogs {

using System::AnsiString;

System::AnsiString StripAccelerator(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') { out += caption[i]; continue; }
    if (i + 1 < caption.size() && caption[i + 1] == '&') { out += '&'; ++i; }
  }
  return out;
}

namespace {

// A label is at most this wide; a longer text is cut, as the dialog's label would clip it.
constexpr std::size_t MaxLabelWidth = 160;

// One line of the dialog: a text with line breaks is shown on one line, as a label would clip it.
std::string T(const System::TResStringRec* rec) {
  std::string text = StripAccelerator(Dxpsres::ShownText(rec)).str();
  if (text.size() > MaxLabelWidth) text.replace(MaxLabelWidth - 3, std::string::npos, "...");
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lineEnd = text[i] == '\r' || text[i] == '\n';
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;  // CR LF: one break
    line += lineEnd ? ' ' : text[i];
  }
  return line;
}

// Lines of a dialog's body, framed with the caption in the top border.
class TFrame {
public:
  explicit TFrame(std::string caption) : FCaption(std::move(caption)) {}
  TFrame& Line(std::string line = {}) { FLines.push_back(std::move(line)); return *this; }
  TFrame& Buttons(std::initializer_list<std::string> captions) {
    std::string row;
    for (const std::string& c : captions) row += (row.empty() ? "" : " ") + ("[ " + c + " ]");
    FButtons.push_back(std::move(row));
    return *this;
  }

  AnsiString Render() const {
    std::size_t width = FCaption.size() + 4;
    for (const auto& l : FLines) width = std::max(width, l.size());
    for (const auto& b : FButtons) width = std::max(width, b.size());
    std::string out = "+- " + FCaption + " " + std::string(width - FCaption.size() - 2, '-') + "+\n";
    auto row = [&](const std::string& text) { out += "| " + text + std::string(width - text.size(), ' ') + " |\n"; };
    for (const auto& l : FLines) row(l);
    for (const auto& b : FButtons) row(std::string(width - b.size(), ' ') + b);
    out += "+" + std::string(width + 2, '-') + "+\n";
    return out;
  }

private:
  std::string FCaption;
  std::vector<std::string> FLines, FButtons;
};

using namespace Dxpsres;

AnsiString RenderPrint() {
  TFrame f(T(sdxPrintDialogCaption));
  f.Line(T(sdxPrintDialogPrinter))
      .Line("  " + T(sdxPrintDialogName) + " [Printer 1]   [ " + T(sdxBtnProperties) + " ] [ " + T(sdxBtnNetwork) + " ]")
      .Line("  " + T(sdxPrintDialogStatus) + " " + T(sdxPrintDialogPSReady))
      .Line("  " + T(sdxPrintDialogType) + " Text printer")
      .Line("  " + T(sdxPrintDialogWhere) + " LPT1:")
      .Line("  " + T(sdxPrintDialogComment))
      .Line("  [ ] " + T(sdxPrintDialogPrintToFile))
      .Line()
      .Line(T(sdxPrintDialogPageRange) + "  /  " + T(sdxPrintDialogCopies))
      .Line("  (*) " + T(sdxPrintDialogAll) + "      " + T(sdxPrintDialogNumberOfCopies) + " [1]")
      .Line("  ( ) " + T(sdxPrintDialogCurrentPage) + "      [x] " + T(sdxPrintDialogCollateCopies))
      .Line("  ( ) " + T(sdxPrintDialogSelection))
      .Line("  ( ) " + T(sdxPrintDialogPages) + " [        ]")
      .Line("      " + T(sdxPrintDialogRangeLegend))
      .Line("  " + T(sdxPrintDialogNumberOfPages) + " " + T(sdxPrintDialogAllPages) + " | " +
            T(sdxPrintDialogEvenPages) + " | " + T(sdxPrintDialogOddPages))
      .Line()
      .Line(T(sdxPrintDialogPrintStyles) + " [ " + T(sdxBtnPageSetup) + " ] [ " + T(sdxBtnDefinePrintStyles) + " ]")
      .Buttons({T(sdxBtnPreview), T(sdxBtnOK), T(sdxBtnCancel), T(sdxBtnHelp)});
  return f.Render();
}

AnsiString RenderPageSetup() {
  TFrame f(T(sdxPageSetupCaption));
  f.Line("[ " + T(sdxPage) + " ] [ " + T(sdxMargins) + " ] [ " + T(sdxHeaderFooter) + " ] [ " + T(sdxScaling) + " ]")
      .Line(T(sdxStyleName) + " Standard")
      .Line()
      .Line(T(sdxPaper))
      .Line("  " + T(sdxPaperType) + " A4")
      .Line("  " + T(sdxPaperDimension) + "  " + T(sdxPaperWidth) + " 210 mm  " + T(sdxPaperHeight) + " 297 mm")
      .Line("  " + T(sdxPaperSource) + " " + T(sdxDefaultTray))
      .Line(T(sdxOrientation))
      .Line("  (*) " + T(sdxPortrait) + "   ( ) " + T(sdxLandscape))
      .Line(T(sdxPrintOrder))
      .Line("  (*) " + T(sdxDownThenOver) + "   ( ) " + T(sdxOverThenDown))
      .Line(T(sdxShading))
      .Line("  [ ] " + T(sdxPrintUsingGrayShading))
      .Line(T(sdxCenterOnPage) + "  [ ] " + T(sdxHorizontally) + "  [ ] " + T(sdxVertically))
      .Line()
      .Line(T(sdxLeftMargin) + " 25 mm   " + T(sdxRightMargin) + " 25 mm")
      .Line(T(sdxTopMargin) + " 20 mm   " + T(sdxBottomMargin) + " 20 mm")
      .Line(T(sdxHeader) + " [ " + T(sdxBtnHeaderFont) + " ]   " + T(sdxFooter) + " [ " + T(sdxBtnFooterFont) + " ]")
      .Line(T(sdxScaling) + ": (*) " + T(sdxAdjustTo) + " 100 " + T(sdxPercentOfNormalSize))
      .Line("  ( ) " + T(sdxFitTo) + " 1 " + T(sdxPagesWideBy) + " 1 " + T(sdxTall))
      .Buttons({T(sdxBtnPrintPreview), T(sdxBtnPrint), T(sdxBtnOK), T(sdxBtnCancel), T(sdxBtnHelp)});
  return f.Render();
}

AnsiString RenderZoom() {
  TFrame f(T(sdxZoomDlgCaption));
  f.Line(T(sdxZoomDlgZoomTo))
      .Line("  ( ) " + T(sdxZoomDlgPageWidth) + "    ( ) " + T(sdxZoomDlgWholePage))
      .Line("  ( ) " + T(sdxZoomDlgTwoPages) + "    ( ) " + T(sdxZoomDlgFourPages))
      .Line("  ( ) " + T(sdxZoomDlgManyPages) + "  (*) " + T(sdxZoomDlgPercent) + " [100]")
      .Line(T(sdxZoomDlgPreview))
      .Line("  " + T(sdxZoomDlgFontPreview) + " " + T(sdxZoomDlgFontPreviewString))
      .Buttons({T(sdxBtnOK), T(sdxBtnCancel), T(sdxBtnHelp)});
  return f.Render();
}

constexpr TDialogView Views[] = {
    {"print", &RenderPrint},
    {"pagesetup", &RenderPageSetup},
    {"zoom", &RenderZoom},
};

}  // namespace

std::span<const TDialogView> Dialogs() noexcept { return Views; }

const TDialogView* FindDialog(std::string_view name) noexcept {
  for (const TDialogView& v : Views)
    if (Sysutils::SameText(v.Name, name)) return &v;
  return nullptr;
}

}  // namespace Dxpsdialogs
