/*
 * Resolves a name typed by the user to a catalogue area, and picks a small set of windows that
 * covers an area's texts. The two functions share no state; an area found by the first can be
 * handed to the second.
 */
#include "engine/preview/Areas.h"

#include "engine/support/Errors.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string>

namespace Engine::Areas {

using Lumaroprintsys3::CatalogueAreas;
using Lumaroprintsys3::TCatalogueArea;

const TCatalogueArea& FindArea(std::string_view name) {
  const auto areas = CatalogueAreas();
  std::size_t number = 0;
  const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (ec == std::errc() && end == name.data() + name.size()) {
    // A whole number is taken as a number only: "0" or one past the last area goes straight to the
    // error, while "3x" is tried as a heading.
    if (number >= 1 && number <= areas.size()) return areas[number - 1];
  } else if (!name.empty()) {
    const TCatalogueArea* prefixMatch = nullptr;
    std::size_t prefixMatches = 0;
    for (const TCatalogueArea& a : areas) {
      const std::string_view heading = a.Heading;
      // An exact heading wins at once, even when longer headings start with the same words and
      // were counted before.
      if (Sysutils::SameText(heading, name)) return a;
      if (heading.size() > name.size() && Sysutils::SameText(heading.substr(0, name.size()), name)) {
        prefixMatch = &a;
        ++prefixMatches;
      }
    }
    if (prefixMatches == 1) return *prefixMatch;
  }
  throw Engine::Errors::EToolError("unknown area \"" + std::string(name) + "\": give its number (1 to " +
                                       std::to_string(areas.size()) +
                                       ") or its heading or the start of it, as `lumaro-ps3 catalogue` lists them",
                                   Engine::Errors::ExitUsage);
}

std::vector<const Dxpsdialogs::TDialogView*> WindowsOfArea(const TCatalogueArea& area) {
  const auto entries = Lumaroprintsys3::CatalogueEntries();
  std::set<const System::TResStringRec*> unseen;
  // First and Last are 1-based and inclusive, hence p - 1.
  for (std::size_t p = area.First; p <= area.Last; ++p) unseen.insert(entries[p - 1].ResourceString);

  std::vector<const Dxpsdialogs::TDialogView*> chosen;
  // A greedy cover: each round takes a window showing at least one unseen text and removes its
  // texts, so the loop ends.
  while (!unseen.empty()) {
    const Dxpsdialogs::TDialogView* best = nullptr;
    std::size_t bestCount = 0;
    for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) {
      // A set, so a text on two controls of one window counts once.
      std::set<const System::TResStringRec*> shown;
      for (const Dxpsdialogs::TControl& c : v.Controls)
        if (unseen.count(c.Text)) shown.insert(c.Text);
      // Strictly more is needed, so on a tie the earlier window stays.
      if (shown.size() > bestCount) {
        best = &v;
        bestCount = shown.size();
      }
    }
    if (!best) break;  // a text no window shows; the layout test keeps this from happening
    for (const Dxpsdialogs::TControl& c : best->Controls) unseen.erase(c.Text);
    chosen.push_back(best);
  }
  std::sort(chosen.begin(), chosen.end());  // the views are one array: address order is window order
  return chosen;
}

}  // namespace Engine::Areas
