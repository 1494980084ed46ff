// Headless Chromium from the test suite: the DOM of a page after its script ran, a screenshot, and
// that DOM read back with libxml2's HTML parser.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace LumaroTest {

// Chromium as LUMARO_CHROMIUM names it, else `chromium` on PATH; throws when there is none.
std::string ChromiumProgram();

// The page at `file` (with `fragment`, e.g. "#filter=overflow") as the browser holds it once its
// script has run. Throws with the browser's messages when it fails.
std::string DumpDom(const std::filesystem::path& file, const std::string& fragment = "");

// A screenshot of the page, `width` x `height` pixels, written to `png`.
void Screenshot(const std::filesystem::path& file, const std::filesystem::path& png, int width, int height);

// A parsed document to ask XPath questions of.
class TDom {
 public:
  explicit TDom(const std::string& html);
  ~TDom();
  TDom(const TDom&) = delete;
  TDom& operator=(const TDom&) = delete;

  // The string value (text content or attribute value) of every node `xpath` selects.
  std::vector<std::string> Strings(const std::string& xpath) const;
  std::size_t Count(const std::string& xpath) const { return Strings(xpath).size(); }
  std::set<std::string> Set(const std::string& xpath) const;
  // The one node's value; throws unless exactly one is selected.
  std::string One(const std::string& xpath) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace LumaroTest
