// What a translated text must keep of its default: accelerator marks, Format placeholders and
// white space at its ends; and the nearness of key names.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::TextRules {

// The number of accelerator marks: each '&' not part of "&&" (a literal ampersand), a lone '&'
// at the end included, as the dialogs drop it.
std::size_t AcceleratorCount(std::string_view text) noexcept;

// One Format placeholder: %[index:][-][width][.precision]type, index and width digits or '*',
// type one of d u e f g n m p s x (either case); "%%" is a literal percent sign and no placeholder.
// A '%' and digits with no type after them ("%1", FormatMessage style) is a placeholder of that
// index with an empty type. Any other '%' (as in "Gray 80%") is plain text.
struct TPlaceholder {
  std::string Text;      // as written, e.g. "%-10s"
  std::size_t Argument;  // the argument it consumes, counting as Format does
  char Type;             // lower case, or '\0' for "%1"
  bool Explicit;         // "%1" style: the index is the whole placeholder
};
std::vector<TPlaceholder> Placeholders(std::string_view text);

// Do both texts consume the same arguments with the same types? (Order may differ where an index
// says which argument is meant.) '*' widths consume an integer argument each.
bool SamePlaceholders(std::string_view defaultText, std::string_view translation);
// The placeholders as written, joined by ", "; "none" when there are none.
std::string PlaceholderList(std::string_view text);

// Offsets of the '%' signs that start neither a placeholder nor "%%". Format rejects such a sign,
// so a text that is formatted (its default has placeholders) must not hold one.
std::vector<std::size_t> StrayPercents(std::string_view text);

// Leading and trailing white space (space, tab, CR, LF).
std::string_view LeadingSpace(std::string_view text) noexcept;
std::string_view TrailingSpace(std::string_view text) noexcept;

// Levenshtein distance with ASCII letters compared ignoring case, or `limit + 1` when it is more
// than `limit`. Only the cells within `limit` of the diagonal are computed, and the computation
// stops at the first row whose cells all exceed `limit`.
std::size_t EditDistance(std::string_view a, std::string_view b,
                         std::size_t limit = std::numeric_limits<std::size_t>::max() / 2);

// A suggestion is offered when the distance is at most this (about a quarter of the key, 1..4).
std::size_t SuggestionLimit(std::string_view key) noexcept;

}  // namespace Engine::TextRules
