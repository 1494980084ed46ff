/*
 * Runs headless Chromium as a child process for the tests and answers XPath questions about the
 * HTML that comes back. DumpDom and Screenshot start from the same base command, add their own
 * switches and the page's file URL, and hand it to RunProgram; a failed run becomes an exception
 * carrying the browser's messages. Both use a scratch profile that lives until the call returns.
 * TDom parses such a dump once and keeps the libxml2 tree and its XPath context until it is
 * destroyed.
 */
#include "Browser.h"

#include "ToolRunner.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace LumaroTest {

namespace {

// Off everything that would reach the network or outlive the run; a fresh profile each time.
std::vector<std::string> BrowserCommand(const TScratchDir& profile) {
  // Callers append their own switches and then the page's URL. The virtual time budget lets a
  // page's timers run on for up to 10000 ms of virtual time before the output is taken, so scripts
  // that wait with setTimeout still finish.
  std::vector<std::string> command{ChromiumProgram(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--disable-dev-shm-usage",
                                   "--hide-scrollbars",
                                   "--user-data-dir=" + profile.Path().string(),
                                   "--virtual-time-budget=10000"};
  // The browser's sandbox refuses to start as root; CI runs as root.
  if (::geteuid() == 0) command.emplace_back("--no-sandbox");
  return command;
}

std::string FileUrl(const std::filesystem::path& file) { return "file://" + std::filesystem::absolute(file).string(); }

}  // namespace

std::string ChromiumProgram() {
  // An empty variable counts as unset. A set one is returned unchecked, so a wrong path shows up
  // when the program is run.
  if (const char* set = std::getenv("LUMARO_CHROMIUM"); set && *set) return set;
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    // An empty entry in PATH means the current directory: "/a::/b" tries /a/chromium, ./chromium
    // and /b/chromium in that order.
    const std::filesystem::path candidate = std::filesystem::path(folder.empty() ? "." : folder) / "chromium";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  throw std::runtime_error("no chromium on PATH and LUMARO_CHROMIUM not set (tools/install-deps.sh installs it)");
}

std::string DumpDom(const std::filesystem::path& file, const std::string& fragment) {
  const TScratchDir profile;
  std::vector<std::string> command = BrowserCommand(profile);
  command.emplace_back("--dump-dom");
  command.push_back(FileUrl(file) + fragment);
  const TToolRun run = RunProgram(command, profile.Path());
  // The exit status alone is not enough: a dump without its closing html tag counts as cut short
  // and throws as well.
  if (run.Exit != 0 || run.Out.find("</html>") == std::string::npos)
    throw std::runtime_error("chromium --dump-dom " + file.string() + " ended with " + std::to_string(run.Exit) +
                             ":\n" + run.Err);
  return run.Out;
}

void Screenshot(const std::filesystem::path& file, const std::filesystem::path& png, int width, int height) {
  const TScratchDir profile;
  std::vector<std::string> command = BrowserCommand(profile);
  command.push_back("--window-size=" + std::to_string(width) + "," + std::to_string(height));
  command.push_back("--screenshot=" + std::filesystem::absolute(png).string());
  command.push_back(FileUrl(file));
  const TToolRun run = RunProgram(command, profile.Path());
  if (run.Exit != 0)
    throw std::runtime_error("chromium --screenshot ended with " + std::to_string(run.Exit) + ":\n" + run.Err);
}

struct TDom::TImpl {
  htmlDocPtr Doc = nullptr;
  xmlXPathContextPtr Context = nullptr;
};

TDom::TDom(const std::string& html) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Doc = htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                              HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!FImpl->Doc) throw std::runtime_error("the page is no HTML libxml2 can read");
  FImpl->Context = xmlXPathNewContext(FImpl->Doc);
}

TDom::~TDom() {
  // The context refers to the document, so it goes first.
  xmlXPathFreeContext(FImpl->Context);
  xmlFreeDoc(FImpl->Doc);
}

std::vector<std::string> TDom::Strings(const std::string& xpath) const {
  xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), FImpl->Context);
  if (!found) throw std::runtime_error("bad XPath " + xpath);
  std::vector<std::string> values;
  // A result that is no node-set, such as the number from count(//li), yields an empty vector,
  // just as an expression that selects nothing does.
  if (found->type == XPATH_NODESET && found->nodesetval)
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      // xmlNodeGetContent hands over a copy that must be released with xmlFree, hence the copy
      // into the vector first.
      xmlChar* value = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
      values.emplace_back(value ? reinterpret_cast<const char*>(value) : "");
      xmlFree(value);
    }
  xmlXPathFreeObject(found);
  return values;
}

std::set<std::string> TDom::Set(const std::string& xpath) const {
  // Kept in a variable because both iterators must come from the same vector.
  const std::vector<std::string> values = Strings(xpath);
  return {values.begin(), values.end()};
}

std::string TDom::One(const std::string& xpath) const {
  const std::vector<std::string> values = Strings(xpath);
  if (values.size() != 1)
    throw std::runtime_error(xpath + " selects " + std::to_string(values.size()) + " nodes, not one");
  return values.front();
}

}  // namespace LumaroTest
