/*
 * Builds the preview page as one HTML string from a check report and two lists of texts, shown and
 * English, that run parallel to the catalogue. PreviewPageOf makes these inputs by running check
 * and connecting a component loaded with the content; PreviewPage then has a TPageWriter write the
 * page from top to bottom. The catalogue position joins the data: a control's resource string
 * leads to its entry, and the entry's position to its state, texts and findings. The C++ side
 * marks controls with data attributes and widths, and the page's script measures and filters by
 * them in the browser.
 */
#include "engine/preview/Preview.h"

#include "engine/preview/Areas.h"

#include "Dxpsdialogs.h"
#include "Dxpsres.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "SysUtils.h"

#include <memory>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Engine::Preview {

using Dxpsdialogs::TControl;
using Dxpsdialogs::TControlKind;
using Dxpsdialogs::TDialogView;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;

// Looks at each input byte once, so the ampersand of a reference just written is not escaped
// again; a second call on the result would do that. Bytes of multi-byte characters match no case
// and pass unchanged, which lets Caption hand in single bytes.
std::string EscapeHtml(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string EscapeScriptJson(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (const char c : json) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The page's own look and behaviour; nothing in them comes from a file.
constexpr const char* Style = R"css(
:root { --face: #f0f0f0; --edge: #a0a0a0; }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 16px; font: 13px "Liberation Sans", Arial, sans-serif; color: #111; background: #fff; }
h1 { font-size: 18px; margin: 0 0 8px; }
h2 { font-size: 15px; margin: 24px 0 8px; border-bottom: 1px solid #ccc; }
#summary { display: flex; gap: 12px; flex-wrap: wrap; margin: 0; }
#summary div { border: 1px solid #ccc; border-radius: 4px; padding: 4px 10px; }
#summary dt { font-size: 11px; color: #555; }
#summary dd { margin: 0; font-size: 18px; font-weight: bold; }
nav { margin: 12px 0; }
nav a { margin-right: 8px; padding: 2px 8px; border: 1px solid #888; border-radius: 3px; text-decoration: none; color: #111; }
body[data-filter="all"] nav a[data-f="all"], body[data-filter="untranslated"] nav a[data-f="untranslated"],
body[data-filter="problems"] nav a[data-f="problems"], body[data-filter="overflow"] nav a[data-f="overflow"] { background: #333; color: #fff; }
.windows { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
.win { background: var(--face); border: 1px solid #666; box-shadow: 2px 2px 4px #bbb;
       font: 11px Tahoma, "Liberation Sans", Arial, sans-serif; }
.cap { background: linear-gradient(#0a246a, #24508a); color: #fff; font-weight: bold; padding: 3px 6px; height: 20px;
       white-space: nowrap; overflow: hidden; }
.cap.anon { background: #666; font-weight: normal; font-style: italic; }
.body { padding: 8px; } /* with the window's 1 px frame: Dxpsdialogs::WindowInset */
.row { margin: 2px 0; }
.c { position: relative; white-space: nowrap; overflow: hidden; vertical-align: top; }
.t { display: inline-block; }
.k-button, .k-tab, .k-item, .k-status, .k-column, .k-cell, .k-property { display: inline-block; }
.k-button { height: 25px; line-height: 23px; text-align: center; border: 1px solid #555; background: #e8e8e8;
            border-radius: 2px; padding: 0 4px; margin: 2px 4px 2px 0; }
.k-label, .k-check, .k-radio, .k-group, .k-menuhead, .k-menuitem, .k-message { display: block; }
.k-check, .k-radio { padding-left: 17px; height: 17px; line-height: 17px; }
.k-check::before, .k-radio::before { content: ""; position: absolute; left: 1px; top: 3px; width: 11px; height: 11px;
       border: 1px solid #555; background: #fff; }
.k-radio::before { border-radius: 50%; }
.k-group { border-bottom: 1px solid var(--edge); margin-top: 8px; padding: 0 2px; color: #0a246a; }
.k-tab { border: 1px solid var(--edge); border-bottom: none; padding: 2px 6px; margin-right: 1px; background: #e4e4e4; }
.k-item { background: #fff; border: 1px solid #ccc; padding: 1px 3px; margin: 1px 2px 1px 0; }
.k-status { border: 1px inset #ccc; padding: 1px 4px; margin-right: 2px; }
.k-property { border-bottom: 1px solid #ddd; padding: 1px 3px; }
.val { display: inline-block; width: 120px; height: 15px; background: #fff; border-bottom: 1px solid #ddd; vertical-align: top; }
.k-column { background: #dcdcdc; font-weight: bold; border: 1px solid #aaa; padding: 1px 3px; }
.k-cell { background: #fff; border: 1px solid #ddd; padding: 1px 3px; }
.k-menuhead { font-weight: bold; margin-top: 6px; }
.k-menuitem { padding: 2px 4px 2px 24px; background: #fff; }
.tool { display: inline-block; width: 23px; height: 22px; border: 1px solid #888; background: #ddd; vertical-align: middle; margin-right: 6px; }
.k-hint { display: inline-block; background: #ffffe1; border: 1px solid #000; padding: 1px 4px; }
.k-message { white-space: pre-wrap; background: #fff; border: 1px solid #888; padding: 8px 8px 8px 40px; margin: 6px 0; }
.k-message::before { content: "i"; position: absolute; left: 10px; top: 8px; width: 20px; height: 20px; border-radius: 50%;
       background: #2a5db0; color: #fff; text-align: center; line-height: 20px; font-weight: bold; }
/* Untranslated texts (missing or left equal): brown on the window's light faces, light amber on
   the dark title bar, dotted underline on both; the legend's samples (.s-*) look the same. */
.c[data-state="missing"] .t, .c[data-state="equal"] .t, .s-untranslated .t { color: #7a4600; }
.cap .c[data-state="missing"] .t, .cap .c[data-state="equal"] .t, .cap .s-untranslated .t { color: #ffe08a; }
.c[data-state="missing"] .t, .c[data-state="equal"] .t, .s-untranslated .t { text-decoration: underline dotted; }
.c[data-problem], .s-problem { outline: 2px solid #d00; outline-offset: -2px; }
.c[data-fit="no"], .s-overflow { background-image: repeating-linear-gradient(135deg, #fdd 0 6px, #fff0f0 6px 12px); }
.c[data-fit="no"]::after, .s-overflow::after { content: "\2026"; position: absolute; right: 0; top: 0; background: #d00; color: #fff; padding: 0 2px; }
#legend { display: flex; flex-wrap: wrap; gap: 6px 18px; margin: 8px 0; padding: 0; list-style: none; align-items: center; }
#legend li { display: flex; gap: 6px; align-items: center; }
#legend .win { box-shadow: none; }
#legend .s-overflow { display: inline-block; width: 60px; }
#loose li { color: #a00; }
)css";

// Looks up elements by id as soon as it is parsed, so they must stand earlier in the page.
// Measuring waits for the fonts, on which widths depend, and precedes the first filter, because
// hidden elements have no box to measure and the overflow filter reads data-fit. Half a pixel is
// tolerated: 100.4 px of text fits 100 px of room, 100.6 does not. The overflow and shown counts
// are sets of keys, so a text in several windows counts once.
constexpr const char* Script = R"js(
(function () {
  "use strict";
  var report = JSON.parse(document.getElementById("check-report").textContent);
  var set = function (id, n) { document.getElementById(id).textContent = String(n); };
  set("n-texts", report.total.texts);
  set("n-translated", report.total.translated);
  set("n-equal", report.total.equal);
  set("n-missing", report.total.missing);
  set("n-problems", report.problems.length);

  function measure() {
    var over = new Set(), controls = document.querySelectorAll(".c[data-fixed]");
    // The right edge of an element's content box, in the page's coordinates.
    function contentRight(e) {
      return e.getBoundingClientRect().left + e.clientLeft + e.clientWidth - parseFloat(getComputedStyle(e).paddingRight);
    }
    for (var i = 0; i < controls.length; ++i) {
      var c = controls[i], text = c.firstElementChild, box = text.getBoundingClientRect();
      // A text fits when it ends within its control and within its window: a control wider than
      // its window cannot show all of a text either.
      var edge = Math.min(contentRight(c), contentRight(c.closest(".body") || c));
      var room = edge - box.left, need = box.width;
      if (need > room + 0.5) {
        c.dataset.fit = "no";
        c.title += "\nDoes not fit: " + Math.ceil(need) + " px of text, " + Math.floor(room) + " px of room";
        over.add(c.dataset.key);
      } else {
        c.dataset.fit = "yes";
      }
    }
    set("n-overflow", over.size);
    document.body.dataset.measured = "yes";
  }

  function matches(c, f) {
    if (f === "untranslated") return c.dataset.state !== "translated";
    if (f === "problems") return c.hasAttribute("data-problem");
    if (f === "overflow") return c.dataset.fit === "no";
    return true;
  }

  function applyFilter() {
    var m = /^#filter=(untranslated|problems|overflow|all)$/.exec(location.hash), f = m ? m[1] : "all";
    document.body.dataset.filter = f;
    var controls = document.querySelectorAll(".c[data-key]"), shown = new Set();
    for (var i = 0; i < controls.length; ++i) {
      var c = controls[i], ok = matches(c, f);
      c.hidden = !ok;
      if (ok) shown.add(c.dataset.key);
    }
    var groups = document.querySelectorAll(".win, .area");
    for (var j = 0; j < groups.length; ++j)
      groups[j].hidden = f !== "all" && !groups[j].querySelector(".c[data-key]:not([hidden])");
    set("n-shown", shown.size);
  }

  document.fonts.ready.then(function () {
    measure();
    applyFilter();
    window.addEventListener("hashchange", applyFilter);
  });
})();
)js";

// Width 0 marks a control without a set width; it gets no data-fixed attribute, so the script does
// not measure it.
bool Fixed(const TControl& c) { return c.Width > 0; }

// A caption with its accelerator underlined; "&&" is a literal ampersand. Line breaks stay only
// in message boxes.
std::string Caption(std::string_view text, bool keepBreaks) {
  // Collects finished markup, escaped on the way, so the result must not go through EscapeHtml
  // again.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (ch == '\r' || ch == '\n') {
      out += keepBreaks ? '\n' : ' ';
    } else if (ch == '&' && i + 1 < text.size()) {
      // Both bytes of a doubled mark are consumed, so "R&&D" shows one ampersand and underlines
      // nothing.
      if (text[i + 1] == '&') {
        out += "&amp;";
        ++i;
        continue;
      }
      // In "&Öffnen" the letter after the mark has two bytes: len grows from 1 to 2, both go
      // inside the underline, and the loop resumes at the first f. Stopping after one byte would
      // split the character.
      std::size_t len = 1;  // the whole UTF-8 character after the mark
      while (i + 1 + len < text.size() && Engine::CodePage::IsUtf8Continuation(text[i + 1 + len])) ++len;
      out += "<u>" + EscapeHtml(text.substr(i + 1, len)) + "</u>";
      i += len;
    } else if (ch != '&') {
      out += EscapeHtml(std::string_view(&text[i], 1));
    }
  }
  return out;
}

// Writes one page into FOut. The constructor indexes the catalogue and the findings; Page then has
// Summary, Area and Window append in document order, while Control returns its markup, because
// Window wraps it differently by kind. The writer keeps references, spans and pointers to its
// arguments, not copies, so the report and both lists must outlive it.
class TPageWriter {
 public:
  TPageWriter(const Engine::Check::TCheckReport& report, std::span<const std::string> shown,
              std::span<const std::string> english)
      : FReport(report), FShown(shown), FEnglish(english) {
    // The map keeps addresses of the entries, so the loop variable must stay a reference; a copy
    // would leave dangling pointers.
    for (const TCatalogueEntry& e : CatalogueEntries()) {
      FEntryOf[e.ResourceString] = &e;
      FPositionOfKey[Sysutils::LowerCase(e.IniKey)] = e.Position;
    }
    for (const Engine::Check::TFinding& f : report.Findings) {
      // A finding without a key, or with one the catalogue lacks, has no control to be shown at
      // and goes to the list that Summary prints. Keys are compared in lower case on both sides.
      const auto at = f.Key.empty() ? FPositionOfKey.end() : FPositionOfKey.find(Sysutils::LowerCase(f.Key));
      if (at == FPositionOfKey.end())
        FLoose.push_back(&f);
      else
        FProblems[at->second].push_back(&f);
      // A clash of accelerators is a problem of both controls.
      const auto other =
          f.OtherKey.empty() ? FPositionOfKey.end() : FPositionOfKey.find(Sysutils::LowerCase(f.OtherKey));
      // Held under a second position as well, so that hovering either control shows it.
      if (other != FPositionOfKey.end()) FProblems[other->second].push_back(&f);
    }
  }

  // For a single call, as the text is moved out of FOut at the end. The report's JSON must precede
  // the script, which parses it at once, and both follow the windows the script searches. extra is
  // written as it stands and must be finished markup.
  std::string Page(std::string_view extra) {
    Out("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    Out("Preview of " + EscapeHtml(FReport.Path) + "</title>\n<style>" + Style + "</style>\n</head>\n");
    Out("<body data-filter=\"all\">\n<h1>" + EscapeHtml(FReport.Path) + " <small>(" + EscapeHtml(FReport.CodePage) +
        ")</small></h1>\n");
    Summary();
    for (std::size_t a = 0; a < Lumaroprintsys3::CatalogueAreas().size(); ++a) Area(a);
    Out("<script type=\"application/json\" id=\"check-report\">" +
        EscapeScriptJson(Engine::Check::FormatJson(FReport)) + "</script>\n<script>" + Script + "</script>\n");
    Out(extra);
    Out("</body>\n</html>\n");
    return std::move(FOut);
  }

 private:
  void Out(std::string_view s) { FOut += s; }

  void Summary() {
    Out("<dl id=\"summary\">\n");
    // The script fills these ids by name; one that it sets but does not find here would stop it
    // with an error.
    const std::pair<const char*, const char*> counts[] = {
        {"n-texts", "Texts"},       {"n-translated", "Translated"}, {"n-equal", "Left equal"}, {"n-missing", "Missing"},
        {"n-problems", "Problems"}, {"n-overflow", "Not fitting"},  {"n-shown", "Shown"}};
    for (const auto& [id, label] : counts)
      Out(std::string("<div><dt>") + label + "</dt><dd id=\"" + id + "\">?</dd></div>\n");
    // The filter names must agree with the style's selectors for the active link and with the
    // script's hash pattern and matches function.
    Out("</dl>\n<nav><a href=\"#filter=all\" data-f=\"all\">All texts</a><a href=\"#filter=untranslated\" "
        "data-f=\"untranslated\">Untranslated</a><a href=\"#filter=problems\" data-f=\"problems\">With problems</a>"
        "<a href=\"#filter=overflow\" data-f=\"overflow\">Not fitting</a></nav>\n");
    Legend();
    if (!FLoose.empty()) {
      Out("<h2>Problems outside the catalogue's texts</h2>\n<ul id=\"loose\">\n");
      for (const Engine::Check::TFinding* f : FLoose)
        Out("<li>" + (f->Line ? "line " + std::to_string(f->Line) + ": " : std::string()) + EscapeHtml(f->Message) +
            "</li>\n");
      Out("</ul>\n");
    }
  }

  // What the colours and marks of the windows say, drawn with the same styles.
  void Legend() {
    Out("<ul id=\"legend\">\n"
        "<li><span class=\"win\"><span class=\"c k-label\"><span class=\"t\">Text</span></span></span>translated"
        "</li>\n"
        "<li><span class=\"win\"><span class=\"c k-label s-untranslated\"><span class=\"t\">Text</span></span>"
        "</span><span class=\"cap\"><span class=\"c s-untranslated\"><span class=\"t\">Title</span></span></span>"
        "untranslated: missing from the file, or left equal to the English</li>\n"
        "<li><span class=\"win\"><span class=\"c k-label s-problem\"><span class=\"t\">Text</span></span></span>"
        "a problem lumaro-ps3 check found (hover the text for it)</li>\n"
        "<li><span class=\"win\"><span class=\"c k-label s-overflow\"><span class=\"t\">Text</span></span></span>"
        "does not fit its control or window</li>\n"
        "<li><span class=\"win\"><span class=\"c k-label\"><span class=\"t\"><u>F</u>ile</span></span></span>"
        "the accelerator key (&amp;F)</li>\n"
        "<li><span class=\"cap anon\">name (kind)</span>a window without a title of its own</li>\n"
        "</ul>\n");
  }

  // index selects both the catalogue's area and the report's counts, so the two must be in the
  // same order. Readers see it from 1: index 0 becomes area-1.
  void Area(std::size_t index) {
    const auto& area = Lumaroprintsys3::CatalogueAreas()[index];
    const Engine::Check::TCounts& n = FReport.Areas[index].Counts;
    Out("<section class=\"area\" id=\"area-" + std::to_string(index + 1) + "\">\n<h2>" + std::to_string(index + 1) +
        ". " + EscapeHtml(area.Heading) + " <small>(" + std::to_string(n.Texts) +
        " texts: " + std::to_string(n.Translated) + " translated, " + std::to_string(n.Equal) + " left equal, " +
        std::to_string(n.Missing) + " missing)</small></h2>\n<div class=\"windows\">\n");
    for (const TDialogView* v : Engine::Areas::WindowsOfArea(area)) Window(*v);
    Out("</div>\n</section>\n");
  }

  void Window(const TDialogView& v) {
    Out("<div class=\"win k-" + std::string(Dxpsdialogs::KindName(v.Kind)) + "\" data-window=\"" + v.Name +
        "\" style=\"width:" + std::to_string(v.Width) + "px\">\n");
    std::span<const TControl> controls = v.Controls;
    // A caption is the title only in first place, and is then taken off the list so that the body
    // does not repeat it. Otherwise the bar shows the window's name and kind.
    if (!controls.empty() && controls.front().Kind == TControlKind::Caption) {
      Out("<div class=\"cap\">" + Control(controls.front(), false) + "</div>\n");
      controls = controls.subspan(1);
    } else {
      Out("<div class=\"cap anon\">" + std::string(v.Name) + " (" + Dxpsdialogs::KindName(v.Kind) + ")</div>\n");
    }
    Out("<div class=\"body\">\n");
    // The kind of the row now open, empty when none is. Neighbours of one inline kind share a row:
    // if tabs and buttons are inline, tab, tab, button gives a row of two and a row of one.
    std::optional<TControlKind> row;
    for (const TControl& c : controls) {
      if (Dxpsdialogs::IsInline(c.Kind)) {
        if (row != c.Kind) {
          if (row) Out("</div>\n");
          Out("<div class=\"row\">");
          row = c.Kind;
        }
        Out(Control(c, false));
        continue;
      }
      // Another kind of control ends the open row; clearing row keeps its closing tag from being
      // written twice.
      if (row) Out("</div>\n");
      row.reset();
      // Control draws just the text, so a property gets an empty value box here and a hint a blank
      // tool button. Message alone keeps its line breaks, which its pre-wrap style shows.
      if (c.Kind == TControlKind::Property)
        Out("<div class=\"row\">" + Control(c, false) + "<span class=\"val\"></span></div>\n");
      else if (c.Kind == TControlKind::Hint)
        Out("<div class=\"row\"><span class=\"tool\"></span>" + Control(c, false) + "</div>\n");
      else
        Out(Control(c, c.Kind == TControlKind::Message) + "\n");
    }
    if (row) Out("</div>\n");
    Out("</div>\n</div>\n");
  }

  // Finds the entry by the address of the resource string, not by its characters, so equal texts
  // under different keys stay apart. State, findings and width become attributes that the style
  // and the script select on.
  std::string Control(const TControl& c, bool keepBreaks) {
    const auto found = FEntryOf.find(c.Text);
    if (found == FEntryOf.end()) return {};  // a string outside the catalogue: nothing a translator changes
    const TCatalogueEntry& e = *found->second;
    // Positions count from 1, the states and both text lists from 0: position 3 reads index 2.
    const std::size_t i = e.Position - 1;
    const Engine::Check::TTextState state =
        FReport.States.empty() ? Engine::Check::TTextState::Missing : FReport.States[i];
    // The style and the script compare data-state with these words, so a change here must be made
    // there too; only the tooltip says "left equal".
    const char* stateName = state == Engine::Check::TTextState::Translated ? "translated"
                            : state == Engine::Check::TTextState::Equal    ? "equal"
                                                                           : "missing";
    // Gathered unescaped, with real line breaks for the tooltip, and escaped once as a whole
    // below.
    std::string title = "Key: " + std::string(e.IniKey) + "\nEnglish: " + FEnglish[i] +
                        "\nState: " + (state == Engine::Check::TTextState::Equal ? "left equal" : stateName);
    const auto problems = FProblems.find(e.Position);
    if (problems != FProblems.end())
      for (const Engine::Check::TFinding* f : problems->second)
        title +=
            "\nProblem" + (f->Line ? " (line " + std::to_string(f->Line) + ")" : std::string()) + ": " + f->Message;
    std::string html = "<span class=\"c k-" + std::string(Dxpsdialogs::KindName(c.Kind)) + "\" data-key=\"" +
                       EscapeHtml(e.IniKey) + "\" data-state=\"" + stateName + "\"";
    // The style and the script test only whether the attribute exists, so it must be absent
    // without findings; even a zero would draw the outline.
    if (problems != FProblems.end()) html += " data-problem=\"" + std::to_string(problems->second.size()) + "\"";
    if (Fixed(c)) html += " data-fixed style=\"width:" + std::to_string(c.Width) + "px\"";
    // The t span must stay the first element inside, because the script takes that one as the text
    // to measure.
    html +=
        " title=\"" + EscapeHtml(title) + "\"><span class=\"t\">" + Caption(FShown[i], keepBreaks) + "</span></span>";
    return html;
  }

  const Engine::Check::TCheckReport& FReport;
  std::span<const std::string> FShown, FEnglish;
  std::map<const System::TResStringRec*, const TCatalogueEntry*> FEntryOf;
  std::map<std::string, std::size_t> FPositionOfKey;
  // By catalogue position; a position without findings has no item, and Control relies on that.
  std::map<std::size_t, std::vector<const Engine::Check::TFinding*>> FProblems;
  std::vector<const Engine::Check::TFinding*> FLoose;
  std::string FOut;
};

}  // namespace

std::string PreviewPage(const Engine::Check::TCheckReport& report, std::span<const std::string> shown,
                        std::span<const std::string> english, std::string_view extra) {
  return TPageWriter(report, shown, english).Page(extra);
}

// Check and the component each read the same content: check gives the states and findings, the
// component the texts as the library shows them. defaults is indexed unchecked and must hold a
// text for each catalogue position.
std::string PreviewPageOf(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp,
                          const std::vector<System::AnsiString>& defaults, Engine::Check::TCheckReport& report,
                          std::string_view extra) {
  report = Engine::Check::CheckTranslation(path, content, cp, defaults);
  // Every text from the defaults first: a component made after another connected would start from
  // that one's texts.
  const auto component = std::make_unique<Lumaroprintsys3::TLumaroPrintSys3>(nullptr);
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries())
    component.get()->*e.Text = defaults[e.Position - 1];
  // Loading comes after the defaults, which would otherwise overwrite the file's texts, and
  // Connect before ShownText is read below.
  component->LoadFromString(System::AnsiString(content));
  component->Connect();
  std::vector<std::string> shown, english;
  // Items are appended in catalogue order but read by position, so the entries must be listed by
  // position, from 1 without gaps.
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries()) {
    shown.push_back(cp.ToUtf8(Dxpsres::ShownText(e.ResourceString)));
    english.push_back(cp.ToUtf8(defaults[e.Position - 1]));
  }
  return PreviewPage(report, shown, english, extra);
}

}  // namespace Engine::Preview
