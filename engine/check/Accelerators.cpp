/*
 * Finds texts shown together whose accelerators, the letters after a single &, are the same, so
 * that one Alt key would reach both. AcceleratorWindows turns the dialog layouts once into groups
 * of texts; Conflicts decodes the texts, extracts letters with AcceleratorOf and compares them
 * inside each group. A clash becomes a finding only if a translated text takes part and the
 * library's own two texts do not already share a letter. Pairs are gathered over all windows
 * first, so a pair gives one finding that names its windows.
 */
#include "engine/check/Accelerators.h"

#include "Dxpsdialogs.h"
#include "LumaroPrintSys3Catalogue.h"

#include <utf8proc.h>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

namespace Engine::Accelerators {

using Dxpsdialogs::TControlKind;
using Dxpsdialogs::TWindowKind;

// Gives the lower-cased letter in UTF-8, or an empty string if there is none. In "Save && &Close"
// the doubled && is skipped as a literal ampersand, and &C gives "c". A final & marks nothing, as
// the loop stops before the last byte.
std::string AcceleratorOf(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    utf8proc_int32_t c = -1;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i + 1);
    if (utf8proc_iterate(at, static_cast<utf8proc_ssize_t>(text.size() - i - 1), &c) <= 0 || c == 0xFFFD) return {};
    // Four bytes hold the longest UTF-8 character.
    utf8proc_uint8_t folded[4];
    const utf8proc_ssize_t n = utf8proc_encode_char(utf8proc_tolower(c), folded);
    return std::string(reinterpret_cast<const char*>(folded), static_cast<std::size_t>(n));
  }
  return {};
}

namespace {

// The INI key of a text of the layout table, or its resource identifier when it is no catalogue text.
std::string KeyOf(const System::TResStringRec* rec) {
  for (const auto& e : Lumaroprintsys3::CatalogueEntries())
    if (e.ResourceString == rec) return std::string(e.IniKey);
  return rec->Identifier;
}

}  // namespace

const std::vector<TAcceleratorWindow>& AcceleratorWindows() {
  // Built on the first call and kept, so the addresses of the names stay valid; Conflicts stores
  // pointers to them.
  static const std::vector<TAcceleratorWindow> windows = [] {
    std::vector<TAcceleratorWindow> out;
    for (const Dxpsdialogs::TDialogView& v : Dxpsdialogs::Dialogs()) {
      const std::string window = "the " + std::string(v.Name) + " window";
      if (v.Kind == TWindowKind::Dialog) {
        // all_of is also true for an empty list, so a dialog without controls is left out too.
        const bool buttonsAlone = std::all_of(v.Controls.begin(), v.Controls.end(),
                                              [](const auto& c) { return c.Kind == TControlKind::Button; });
        if (buttonsAlone) continue;
        TAcceleratorWindow w{window, {}};
        for (const Dxpsdialogs::TControl& c : v.Controls) w.Texts.push_back(c.Text);
        out.push_back(std::move(w));
      } else if (v.Kind == TWindowKind::Menu) {
        std::optional<TAcceleratorWindow> w;  // none before the first head
        for (const Dxpsdialogs::TControl& c : v.Controls) {
          if (c.Kind != TControlKind::MenuHead) {
            if (w) w->Texts.push_back(c.Text);
            continue;
          }
          // A new head closes the previous drop-down. A head File with Open and Save, then a head
          // Edit with Copy, give two windows; a head with no items gives none.
          if (w && !w->Texts.empty()) out.push_back(std::move(*w));
          w = TAcceleratorWindow{"the drop-down under " + KeyOf(c.Text) + " in " + window, {}};
        }
        // The last drop-down has no later head to close it.
        if (w && !w->Texts.empty()) out.push_back(std::move(*w));
      }
    }
    return out;
  }();
  return windows;
}

namespace {

// A text quoted in a message, cut as check cuts them.
std::string Quote(std::string_view utf8) { return "\"" + Engine::Check::EscapedText(utf8, 60) + "\""; }

std::string Windows(const std::vector<const std::string*>& names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i)
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + *names[i];
  return out;
}

}  // namespace

std::vector<Engine::Check::TFinding> Conflicts(std::span<const TShownText> texts,
                                               const Engine::CodePage::TCodePage& codePage) {
  static const std::map<const System::TResStringRec*, std::size_t> indexOf = [] {  // catalogue position - 1
    std::map<const System::TResStringRec*, std::size_t> m;
    for (const auto& e : Lumaroprintsys3::CatalogueEntries()) m.emplace(e.ResourceString, e.Position - 1);
    return m;
  }();
  // Each finding needs a translated text, so without one the decoding can be skipped.
  if (std::none_of(texts.begin(), texts.end(), [](const TShownText& t) { return t.Translated; })) return {};
  std::map<std::size_t, std::string> letters;  // of the texts that have one, decoded once
  std::vector<std::string> shown(texts.size()), libraryLetters(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].Default.find('&') != std::string_view::npos)
      libraryLetters[i] = AcceleratorOf(codePage.ToUtf8(texts[i].Default));
    if (texts[i].Text.find('&') == std::string_view::npos) continue;
    shown[i] = codePage.ToUtf8(texts[i].Text);
    std::string letter = AcceleratorOf(shown[i]);
    if (!letter.empty()) letters.emplace(i, std::move(letter));
  }
  // The library's own texts of both already share the letter: no clash the file brought.
  const auto libraryClash = [&](std::size_t i, std::size_t j) {
    return !libraryLetters[i].empty() && libraryLetters[i] == libraryLetters[j];
  };

  // The pairs that clash (the text to change first), with the windows where they do, in the order found.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::map<std::pair<std::size_t, std::size_t>, std::vector<const std::string*>> where;
  for (const TAcceleratorWindow& w : AcceleratorWindows()) {
    // The keys are views into the strings of letters, which must not change while they are in use.
    std::map<std::string_view, std::vector<std::size_t>> holders;  // letter -> the window's texts with it so far
    for (const System::TResStringRec* rec : w.Texts) {
      // texts must be in catalogue order, as position - 1 is its index; layout texts outside the
      // catalogue or past the end of texts are skipped.
      const auto index = indexOf.find(rec);
      if (index == indexOf.end() || index->second >= texts.size()) continue;
      const std::size_t i = index->second;
      const auto letter = letters.find(i);
      if (letter == letters.end()) continue;
      std::vector<std::size_t>& earlier = holders[letter->second];
      for (const std::size_t j : earlier) {
        if (j == i || !(texts[i].Translated || texts[j].Translated) || libraryClash(i, j)) continue;
        // The text to change must be a translated one; if both are, the later in the window comes
        // first.
        const std::pair<std::size_t, std::size_t> pair = texts[i].Translated ? std::pair(i, j) : std::pair(j, i);
        auto known = where.find(pair);
        // Another window may show the two in the other order: (5, 9) and (9, 5) are one pair.
        if (known == where.end()) known = where.find({pair.second, pair.first});
        if (known == where.end()) {
          pairs.push_back(pair);
          known = where.emplace(pair, std::vector<const std::string*>()).first;
        }
        // A text can stand twice in one window, and the window's name is still added once.
        if (known->second.empty() || known->second.back() != &w.Name) known->second.push_back(&w.Name);
      }
      // Added after the comparison, so three different texts with one letter give three pairs,
      // each met once.
      earlier.push_back(i);
    }
  }

  const auto entries = Lumaroprintsys3::CatalogueEntries();
  std::vector<Engine::Check::TFinding> findings;
  for (const auto& [i, j] : pairs) {
    const std::string key(entries[i].IniKey), other(entries[j].IniKey);
    // shown[j] is filled here, since only texts with a letter get into a pair.
    const std::string otherText = texts[j].Translated ? Quote(shown[j]) + ", line " + std::to_string(texts[j].Line)
                                                      : "the library's " + Quote(shown[j]);
    findings.push_back({texts[i].Line,
                        key,
                        std::string(ConflictKind),
                        key + ": accelerator " + Quote(letters[i]) + " of " + Quote(shown[i]) + " is also that of " +
                            other + " (" + otherText + ") in " + Windows(where[{i, j}]) +
                            ": the same Alt key reaches both; give one of them another letter",
                        {},
                        other});
  }
  return findings;
}

}  // namespace Engine::Accelerators
