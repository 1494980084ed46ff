// `lumaro-ps3 preview` pages opened in headless Chromium: what the page's script measured and
// filtered, read back from the browser's DOM.
#include "Browser.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ToolRunner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using LumaroTest::RunTool;
using LumaroTest::TDom;
using LumaroTest::TScratchDir;
using ::testing::Contains;
using ::testing::Each;
using ::testing::IsEmpty;
using ::testing::Not;

// Controls the filter left visible: neither they nor a window or area around them hidden.
constexpr const char* Visible = "//*[@data-key][not(ancestor-or-self::*[@hidden])]";

// The four numbers stay strings of digits, because they are compared with the text the page shows.
// Problems is not read from the report but counted.
struct TCheckTotals {
  std::string Texts, Translated, Equal, Missing;
  std::size_t Problems = 0;
};

TCheckTotals CheckJson(const std::string& ini, const std::filesystem::path& cwd,
                       const std::string& codePage = "WINDOWS-1252") {
  const LumaroTest::TToolRun run = RunTool({"check", "--json", "--codepage", codePage, ini}, cwd);
  // Statuses 0 and 1 both pass, since a file with problems still yields a report to compare.
  // Anything higher is a failed run.
  EXPECT_LE(run.Exit, 1) << run.Err;
  // Looks from "total" onwards, so that a key of the same name earlier in the report is not picked
  // up. A report without it makes substr throw std::out_of_range.
  const std::string total = run.Out.substr(run.Out.find("\"total\""));
  auto number = [&](const char* name) {
    // The match holds iterators into total, which therefore has to be a named string that outlives
    // it.
    std::smatch m;
    EXPECT_TRUE(std::regex_search(total, m, std::regex("\"" + std::string(name) + "\": ([0-9]+)"))) << name;
    return m[1].str();
  };
  // Braced initialisers run from left to right and fill the fields as declared, so this order must
  // follow that of TCheckTotals.
  TCheckTotals t{number("texts"), number("translated"), number("equal"), number("missing")};
  // Counts one problem for each "kind" key in the whole report; searching on from at + 1 steps
  // past the last hit.
  for (std::size_t at = run.Out.find("\"kind\""); at != std::string::npos; at = run.Out.find("\"kind\"", at + 1))
    ++t.Problems;
  return t;
}

// One throws unless its expression selects exactly one node, so a summary entry that is missing or
// doubled on the page fails here too.
void ExpectSummaryOfCheck(const TDom& dom, const TCheckTotals& check) {
  EXPECT_EQ(dom.One("//dd[@id='n-texts']"), check.Texts);
  EXPECT_EQ(dom.One("//dd[@id='n-translated']"), check.Translated);
  EXPECT_EQ(dom.One("//dd[@id='n-equal']"), check.Equal);
  EXPECT_EQ(dom.One("//dd[@id='n-missing']"), check.Missing);
  EXPECT_EQ(dom.One("//dd[@id='n-problems']"), std::to_string(check.Problems));
}

// The code page of a shipped translation, from examples/translations/codepages.tsv.
std::string ShippedCodePage(const std::string& name) {
  std::istringstream rows(LumaroTest::ReadBytes(LumaroTest::SourceDir() / "examples/translations/codepages.tsv"));
  // The tab after the name keeps a longer file name from matching. In a row of "de.ini", tab,
  // "WINDOWS-1252", tab, the name takes 6 characters and the second tab stands at index 19, so 19
  // - 6 - 1 = 12 characters are taken from index 7. Without a second tab the rest of the row is
  // returned.
  for (std::string row; std::getline(rows, row);)
    if (row.starts_with(name + "\t"))
      return row.substr(name.size() + 1, row.find('\t', name.size() + 1) - name.size() - 1);
  throw std::runtime_error(name + " has no row in examples/translations/codepages.tsv");
}

// The rows of the first Markdown table after the line `heading` of the page `file`, each as its
// cells without the bars and the blanks around them; the header and the rule left out.
std::vector<std::vector<std::string>> TableRows(const std::filesystem::path& file, const std::string& heading) {
  std::istringstream lines(LumaroTest::ReadBytes(file));
  std::vector<std::vector<std::string>> rows;
  bool under = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == heading) under = true;
    if (!under) continue;
    // Prose between the heading and the table is skipped; once rows have been gathered, the first
    // line without a leading bar ends the table.
    if (!line.starts_with("|")) {
      if (!rows.empty()) break;
      continue;
    }
    std::vector<std::string> cells;
    // The leading bar is dropped before splitting, and the closing one adds no cell, because
    // getline finds nothing after it: "| a | b |" gives "a" and "b".
    std::istringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) {
      const auto first = cell.find_first_not_of(' '), last = cell.find_last_not_of(' ');
      // A cell of blanks becomes an empty string instead of being left out, so later cells keep
      // their index and an empty one can be noticed.
      cells.push_back(first == std::string::npos ? std::string() : cell.substr(first, last - first + 1));
    }
    // The rule under the header is recognised by a first cell that starts with three dashes.
    if (!cells.empty() && !cells[0].starts_with("---")) rows.push_back(cells);
  }
  // With the rule already left out, the first row gathered is the header.
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// The page of one shipped translation: examples/translations/$LUMARO_PREVIEW_FILE, de.ini unless
// set (tests/preview/CMakeLists.txt registers the others), beside the German page it is measured
// against.
class TranslationPage : public ::testing::Test {
 protected:
  // The pages are made once for the whole suite, because each takes a run of the tool and one of
  // the browser; the tests then only read them. The order matters: the name selects the code page,
  // and Dir must exist before MakePage writes into it.
  static void SetUpTestSuite() {
    const char* chosen = std::getenv("LUMARO_PREVIEW_FILE");
    Name = new std::string(chosen && *chosen ? chosen : "de.ini");
    CodePage = new std::string(ShippedCodePage(*Name));
    Dir = new TScratchDir;
    Dom = MakePage(*Name, *CodePage);
    // For de.ini both pointers name the same object, which saves a second browser run and has to
    // be minded when they are deleted.
    German = *Name == "de.ini" ? Dom : MakePage("de.ini", "WINDOWS-1252");
  }
  // The caller owns the page returned. When the tool fails, the failure is recorded and null comes
  // back, which SetUp checks before each test.
  static TDom* MakePage(const std::string& name, const std::string& codePage) {
    const std::string page = (*Dir / (name + ".html")).string();
    const LumaroTest::TToolRun run =
        RunTool({"preview", "--codepage", codePage, Path(name), "-o", page}, LumaroTest::SourceDir());
    EXPECT_EQ(run.Exit, 0) << run.Err;
    return run.Exit == 0 ? new TDom(LumaroTest::DumpDom(page)) : nullptr;
  }
  static void TearDownTestSuite() {
    // Deletes the German page separately only if it is an object of its own; otherwise the next
    // line would free it a second time.
    if (German != Dom) delete German;
    delete Dom;
    delete Dir;
    delete CodePage;
    delete Name;
  }
  static std::string Path(const std::string& name) { return "examples/translations/" + name; }
  // A fatal failure in SetUp makes GoogleTest skip the test's body, so the tests can use both
  // pointers without checking them again.
  void SetUp() override {
    ASSERT_NE(Dom, nullptr) << "the page for " << *Name << " was not made";
    ASSERT_NE(German, nullptr) << "the page for de.ini was not made";
  }
  // Pointers, so that the suite's set-up and tear-down decide when these objects are made and
  // destroyed, not the start and end of the program.
  static std::string *Name, *CodePage;
  static TScratchDir* Dir;
  static TDom *Dom, *German;
};
std::string* TranslationPage::Name = nullptr;
std::string* TranslationPage::CodePage = nullptr;
TScratchDir* TranslationPage::Dir = nullptr;
TDom* TranslationPage::Dom = nullptr;
TDom* TranslationPage::German = nullptr;

TEST_F(TranslationPage, HoldsEveryKeyOfTheCatalogue) {
  // A key drawn by several controls appears once in the set, as only its presence matters here.
  const std::set<std::string> keys = Dom->Set("//*[@data-key]/@data-key");
  for (const auto& e : Lumaroprintsys3::CatalogueEntries()) EXPECT_TRUE(keys.count(std::string(e.IniKey))) << e.IniKey;
}

TEST_F(TranslationPage, ItsSummaryIsCheckJsonsAndItsOverflowCountIsWhatItMarked) {
  const TCheckTotals check = CheckJson(Path(*Name), LumaroTest::SourceDir(), *CodePage);
  ExpectSummaryOfCheck(*Dom, check);
  EXPECT_EQ(check.Problems, 0u) << "a shipped translation checks clean";
  // The page's script sets this once it has measured; without it the comparison of overflow marks
  // below would say little.
  EXPECT_EQ(Dom->One("//body/@data-measured"), "yes");
  EXPECT_EQ(Dom->Count("//*[@data-fixed][not(@data-fit)]"), 0u) << "a fixed-size control left unmeasured";
  // Overflow is counted by key, not by control: a caption that fails to fit in three windows adds
  // one to n-overflow.
  const std::set<std::string> over = Dom->Set("//*[@data-fit='no']/@data-key");
  EXPECT_EQ(Dom->One("//dd[@id='n-overflow']"), std::to_string(over.size()));
  EXPECT_EQ(Dom->Count("//*[@data-fit='no'][not(@data-fixed)]"), 0u) << "a control that sizes itself cannot overflow";
}

TEST_F(TranslationPage, NoMoreTextsOverflowThanOnTheGermanPage) {
  const std::set<std::string> german = German->Set("//*[@data-fit='no']/@data-key");
  // Guards the comparison that follows: if nothing were ever marked, it would pass as 0 <= 0. For
  // de.ini both sides come from the same page.
  EXPECT_FALSE(german.empty()) << "German is longer than English: some caption should not fit";
  EXPECT_LE(Dom->Set("//*[@data-fit='no']/@data-key").size(), german.size());
}

TEST_F(TranslationPage, TheReadmeRowCountsTheTextsThatDoNotFitOnThePage) {
  const std::string file = "`examples/translations/" + *Name + "`";
  const std::string over = Dom->One("//dd[@id='n-overflow']");
  std::size_t rows = 0;
  for (const auto& cells : TableRows(LumaroTest::SourceDir() / "README.md", "## Shipped translations"))
    if (cells.size() >= 6 && cells[1] == file) {
      ++rows;
      // Takes the digits the cell starts with, so "12 (captions)" is compared as "12". A cell of
      // digits alone is used whole, because find_first_not_of then returns npos; one that starts
      // with anything else gives an empty string and fails.
      EXPECT_EQ(cells[5].substr(0, cells[5].find_first_not_of("0123456789")), over) << "the README's row of " << *Name;
    }
  // Counting the rows catches a translation that has no row, for which the loop would compare
  // nothing, as well as one listed twice.
  EXPECT_EQ(rows, 1u) << "README: the table of shipped translations needs one row for " << *Name
                      << ", its column \"Do not fit\" " << over;
}

TEST_F(TranslationPage, DocsListEveryTextThatDoesNotFitWithAReason) {
  std::set<std::string> listed;
  for (const auto& cells : TableRows(LumaroTest::SourceDir() / "docs/translations.md", "## Texts that do not fit"))
    if (cells.size() >= 4 && cells[0] == "`" + *Name + "`") {
      EXPECT_FALSE(cells[3].empty()) << cells[1] << ": a row without a reason";
      // Drops the backquotes around the key: the 12 characters of `sdxBtnHelp` in its quotes
      // become the 10 from index 1 on. A cell of two characters or fewer is kept as it is.
      listed.insert(cells[1].size() > 2 ? cells[1].substr(1, cells[1].size() - 2) : cells[1]);
    }
  const std::set<std::string> over = Dom->Set("//*[@data-fit='no']/@data-key");
  // Both directions are gathered into strings first, so that a single failure names every key
  // concerned: those that overflow without a row, and those with a row that fit after all.
  std::string missing, fitting;
  for (const std::string& key : over)
    if (!listed.count(key)) missing += " " + key;
  for (const std::string& key : listed)
    if (!over.count(key)) fitting += " " + key;
  EXPECT_EQ(missing, "") << "docs/translations.md: texts of " << *Name << " that do not fit, with no row";
  EXPECT_EQ(fitting, "") << "docs/translations.md: rows of " << *Name << " for texts that fit";
}

TEST_F(TranslationPage, ShowsTheTranslationWithTheEnglishTextAndTheKeyOnHover) {
  // The file's caption of the print dialog, read through the tool.
  const LumaroTest::TToolRun utf8 =
      RunTool({"convert", "--from", *CodePage, "--to", "UTF-8", Path(*Name)}, LumaroTest::SourceDir());
  ASSERT_EQ(utf8.Exit, 0) << utf8.Err;
  std::smatch caption;
  // The newline in front ties the key to the start of a line, and the class stops before a
  // carriage return, so CRLF endings do not end up in the caption. The match points into utf8.Out,
  // which must stay alive until the last comparison.
  ASSERT_TRUE(std::regex_search(utf8.Out, caption, std::regex("\nsdxPrintDialogCaption=([^\r\n]*)")));
  EXPECT_EQ(Dom->One("//div[@data-window='print']/div[@class='cap']/span/@title"),
            "Key: sdxPrintDialogCaption\nEnglish: Print\nState: translated");
  EXPECT_EQ(Dom->One("//div[@data-window='print']/div[@class='cap']/span"), caption[1].str());
}

TEST(PreviewScreenshot, TheGermanPageIsDrawn) {
  const TScratchDir dir;
  ASSERT_EQ(
      RunTool({"preview", "examples/translations/de.ini", "-o", (dir / "de.html").string()}, LumaroTest::SourceDir())
          .Exit,
      0);
  // Kept outside the scratch directory, so the picture is still there after the test.
  const std::filesystem::path png = std::filesystem::path(LUMARO_PREVIEW_SHOTS) / "preview-de.png";
  // Removes the picture of an earlier run, which the checks below would otherwise accept if the
  // browser wrote none. A file that does not exist is no error here.
  std::filesystem::remove(png);
  LumaroTest::Screenshot(dir / "de.html", png, 1280, 1400);
  const std::string bytes = LumaroTest::ReadBytes(png);
  // The fields read below end at byte 24: 8 bytes of signature, 4 of chunk length, 4 of chunk
  // type, 4 of width and 4 of height.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Reads four bytes, highest first, as PNG stores its numbers. The casts keep a byte of 0x80 or
  // more from being extended as a negative char. The bytes 00 00 05 78 give 5 * 256 + 120 = 1400.
  auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  EXPECT_EQ(be32(16), 1280);  // IHDR: width, height
  EXPECT_EQ(be32(20), 1400);
  EXPECT_GT(bytes.size(), 50'000u) << "a blank page compresses to almost nothing";
}

// A few texts translated, one of them a caption far too long for its 75-pixel button, one with its
// accelerator lost, two print-dialog controls sharing one accelerator letter, and one message with
// everything a page must escape, and an unknown key that would end a script.
constexpr const char* Fixture =
    "[ExpPrintingSystem3]\n"
    "sdxBtnOK=OK\n"
    "sdxBtnCancel=Abbrechen\n"
    "sdxBtnHelp=&Hilfe zu diesem Dialog und zu allen anderen Fenstern\n"
    "sdxPrintDialogCaption=Drucken\n"
    "sdxMenuFile=&Datei\n"
    "sdxZoomDlgPageWidth=Seitenbreite\n"
    "sdxPrintDialogAll=&Alle\n"
    "sdxPrintDialogCurrentPage=&Aktuelle Seite\n"
    "sdxOutOfResources=<b>bold</b> && \"double\" 'single' </script><script>document.title='hacked'</script>\n"
    "</script><b>unknown</b>=x\n";

// The HTML is generated once for the suite, but each call of Page runs the browser again, because
// the fragment selects the filter while the page loads.
class FixturePage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Dir = new TScratchDir;
    LumaroTest::WriteBytes(*Dir / "fixture.ini", Fixture);
    const LumaroTest::TToolRun run = RunTool({"preview", "fixture.ini", "-o", "fixture.html"}, Dir->Path());
    // Stops at a failed run, whose message says more than the browser errors that would follow
    // from a page that was not written.
    ASSERT_EQ(run.Exit, 0) << run.Err;
  }
  static void TearDownTestSuite() { delete Dir; }
  static TDom Page(const std::string& fragment = "") {
    // TDom cannot be copied; returning it as a temporary builds it directly in the caller's
    // variable.
    return TDom(LumaroTest::DumpDom(*Dir / "fixture.html", fragment));
  }
  static TScratchDir* Dir;
};
TScratchDir* FixturePage::Dir = nullptr;

TEST_F(FixturePage, OnlyTheLongCaptionIsMarkedAsNotFitting) {
  const TDom dom = Page();
  EXPECT_EQ(dom.One("//body/@data-measured"), "yes");
  EXPECT_EQ(dom.Set("//*[@data-fit='no']/@data-key"), std::set<std::string>{"sdxBtnHelp"});
  EXPECT_EQ(dom.One("//dd[@id='n-overflow']"), "1");
  // The two counts belong together: at least one control with this caption is marked as too small,
  // and none that shows it is marked as fitting.
  EXPECT_GT(dom.Count("//*[@data-key='sdxBtnHelp'][@data-fit='no']"), 0u);
  EXPECT_EQ(dom.Count("//*[@data-key='sdxBtnHelp'][@data-fit='yes']"), 0u);
  ExpectSummaryOfCheck(dom, CheckJson("fixture.ini", Dir->Path()));
}

TEST_F(FixturePage, EachFilterShowsWhatItSays) {
  {
    const TDom dom = Page("#filter=overflow");
    EXPECT_EQ(dom.One("//body/@data-filter"), "overflow");
    // Visible is an XPath expression ending in a node test, so an attribute step or a further
    // condition can simply be appended to it.
    EXPECT_EQ(dom.Set(std::string(Visible) + "/@data-key"), std::set<std::string>{"sdxBtnHelp"});
    EXPECT_EQ(dom.One("//dd[@id='n-shown']"), "1");
  }
  {
    const TDom dom = Page("#filter=untranslated");
    const std::set<std::string> keys = dom.Set(std::string(Visible) + "/@data-key");
    // The fixture sets nine known keys. sdxBtnOK equals its English text and counts as
    // untranslated, and the unknown key is not in the catalogue, which leaves eight.
    EXPECT_EQ(keys.size(), Lumaroprintsys3::CatalogueSize - 8);  // all but the eight translated
    // Each also holds for an empty list; the size compared above rules that case out.
    EXPECT_THAT(dom.Strings(std::string(Visible) + "/@data-state"), Each(Not("translated")));
    for (const char* translated : {"sdxBtnCancel", "sdxPrintDialogCaption", "sdxBtnHelp", "sdxOutOfResources"})
      EXPECT_FALSE(keys.count(translated)) << translated;
    EXPECT_TRUE(keys.count("sdxBtnOK"));  // left equal to the English
  }
  {
    const TDom dom = Page("#filter=problems");
    const std::set<std::string> keys = dom.Set(std::string(Visible) + "/@data-key");
    EXPECT_TRUE(keys.count("sdxZoomDlgPageWidth")) << "its accelerator mark went missing";
    // The reverse check: nothing without a problem may stay visible under this filter.
    EXPECT_EQ(dom.Count(std::string(Visible) + "[not(@data-problem)]"), 0u);
    EXPECT_THAT(dom.Strings("//*[@data-key='sdxZoomDlgPageWidth']/@title"),
                Each(::testing::HasSubstr("accelerator marks '&' differ")));
    // One clash, a problem of both controls.
    for (const char* key : {"sdxPrintDialogAll", "sdxPrintDialogCurrentPage"}) {
      EXPECT_TRUE(keys.count(key)) << key;
      // Both controls carry the same message, worded from the side of the second one. Letter case
      // does not matter, as "&Aktuelle" and "&Alle" clash on "a". The line number in it is that of
      // sdxPrintDialogAll in the fixture, so adding a line above that entry changes the expected
      // text.
      EXPECT_THAT(dom.Strings("//*[@data-key='" + std::string(key) + "']/@title"),
                  Each(::testing::HasSubstr("sdxPrintDialogCurrentPage: accelerator \"a\" of \"&Aktuelle Seite\" is "
                                            "also that of sdxPrintDialogAll (\"&Alle\", line 8) in the print window")));
    }
  }
  {
    const TDom dom = Page("#filter=all");
    // With everything shown, no control may be hidden, neither itself nor through a window or area
    // around it.
    EXPECT_EQ(dom.Count(std::string("//*[@data-key][ancestor-or-self::*[@hidden]]")), 0u);
  }
}

TEST_F(FixturePage, MarkupAndScriptFromTheFileShowAsText) {
  const TDom dom = Page();
  EXPECT_EQ(dom.One("//title"), "Preview of fixture.ini");
  const std::vector<std::string> shown = dom.Strings("//*[@data-key='sdxOutOfResources']");
  // Must come before the next check, since Each is satisfied by an empty list.
  ASSERT_THAT(shown, Not(IsEmpty()));
  // The double ampersand of the fixture shows as a single one, while a lone one would mark an
  // accelerator. The rest has to come back character for character.
  EXPECT_THAT(shown, Each(std::string("<b>bold</b> & \"double\" 'single' </script><script>document.title='hacked'"
                                      "</script>")));
  // Equal text would not be enough on its own: a real b element has the same content without its
  // tags, so the tree is asked for elements as well.
  EXPECT_EQ(dom.Count("//*[@data-key='sdxOutOfResources']//b"), 0u);
  // A third script element would mean that text from the translation file had been parsed as
  // markup.
  EXPECT_EQ(dom.Count("//body//script"), 2u) << "only the page's own report and script";
  // The unknown key reaches the page through check's report, embedded as JSON, and its list.
  EXPECT_THAT(dom.Strings("//ul[@id='loose']/li"),
              Contains(::testing::HasSubstr("unknown key </script><b>unknown</b>")));
  // The list entry must hold the tag's letters as text, not a b element made from them.
  EXPECT_EQ(dom.Count("//ul[@id='loose']//b"), 0u);
  EXPECT_EQ(dom.One("//body/@data-measured"), "yes") << "the page's script stopped";
}

// Every text of the page against what lies behind it, as the browser computes them (colours,
// gradients, the marks drawn before and after a text), after the page's own script has measured:
// WCAG 2 level AA, a contrast of at least 4.5:1.
constexpr const char* ContrastScript = R"js(
<script>
(function () {
  function parse(c) {
    var m = /rgba?\(([\d.]+), ([\d.]+), ([\d.]+)(?:, ([\d.]+))?\)/.exec(c);
    return m ? {r: +m[1], g: +m[2], b: +m[3], a: m[4] === undefined ? 1 : +m[4]} : null;
  }
  function luminance(c) {
    var f = function (v) { v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
  }
  function ratio(a, b) {
    var x = luminance(a), y = luminance(b);
    return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
  }
  function backgrounds(e, pseudo) {
    for (var n = e, own = true; n && n.nodeType === 1; n = n.parentElement, own = false) {
      var cs = getComputedStyle(n, own ? pseudo : null);
      var stops = (cs.backgroundImage.match(/rgba?\([^)]*\)/g) || []).map(parse).filter(function (c) { return c.a > 0; });
      if (stops.length) return stops;
      var bg = parse(cs.backgroundColor);
      if (bg && bg.a > 0) return [bg];
    }
    return [{r: 255, g: 255, b: 255, a: 1}];
  }
  function run() {
    if (document.body.dataset.measured !== "yes") return setTimeout(run, 20);
    var bad = [], checked = 0, all = document.body.querySelectorAll("*");
    function check(e, pseudo, what) {
      var fg = parse(getComputedStyle(e, pseudo).color);
      var worst = Math.min.apply(null, backgrounds(e, pseudo).map(function (b) { return ratio(fg, b); }));
      ++checked;
      if (worst < 4.5) bad.push(e.tagName + "." + e.className + (pseudo || "") + " " + JSON.stringify(what) + ": " + worst.toFixed(2));
    }
    for (var i = 0; i < all.length; ++i) {
      var e = all[i];
      if (e.tagName === "SCRIPT" || e.tagName === "STYLE" || !e.getClientRects().length) continue;
      for (var k = 0; k < e.childNodes.length; ++k) {
        var t = e.childNodes[k];
        if (t.nodeType === 3 && t.textContent.trim()) { check(e, null, t.textContent.trim().slice(0, 30)); break; }
      }
      ["::before", "::after"].forEach(function (p) {
        var content = getComputedStyle(e, p).content;
        if (content && content !== "none" && content !== "normal" && content !== '""') check(e, p, content);
      });
    }
    document.body.dataset.contrast = JSON.stringify(bad);
    document.body.dataset.checked = String(checked);
  }
  run();
})();
</script>
)js";

TEST_F(FixturePage, EveryTextIsReadableOnWhatLiesBehindIt) {
  std::string page = LumaroTest::ReadBytes(*Dir / "fixture.html");
  // Goes in before the last closing body tag, as the same letters could occur earlier in the
  // page's text. The script looks every 20 ms whether the page has finished measuring, and then
  // writes its results as attributes on the body, where the DOM dump picks them up.
  page.insert(page.rfind("</body>"), ContrastScript);
  // Written under a name of its own, so that fixture.html stays as the tool made it for the other
  // tests.
  LumaroTest::WriteBytes(*Dir / "contrast.html", page);
  const TDom dom(LumaroTest::DumpDom(*Dir / "contrast.html"));
  // The list names each text below 4.5:1. Black on white gives 1.05 / 0.05 = 21, equal colours
  // give 1. Over a gradient the colour stop with the lowest contrast counts, and a transparent
  // element is judged by the nearest ancestor that has a background, or by white if there is none.
  // If the script never finished, the attribute is missing and One throws.
  EXPECT_EQ(dom.One("//body/@data-contrast"), "[]");
  // An empty list would also come from a script that looked at nothing, so more texts must have
  // been checked than the catalogue has entries.
  EXPECT_GT(std::stoul(dom.One("//body/@data-checked")), Lumaroprintsys3::CatalogueSize);
  // The fixture holds what the page colours: untranslated texts on every face and on title bars,
  // a problem, a text too long, the legend.
  EXPECT_GT(dom.Count("//div[@class='cap']/*[@data-state='missing']"), 0u);
  // Together with the lines around it, this makes sure that the coloured cases were on the page,
  // as the contrast check says nothing about a state that did not occur.
  EXPECT_GT(dom.Count("//*[contains(@class,'k-button')][@data-state='missing']"), 0u);
  EXPECT_GT(dom.Count("//*[@data-fit='no']"), 0u);
  EXPECT_EQ(dom.Count("//ul[@id='legend']/li"), 6u);
}

}  // namespace
