/*
 * Compares a translation with its default by accelerator marks, Format placeholders and white
 * space at the ends, and measures how near two key names are. One scanner, Scan, answers the
 * placeholder questions: Placeholders takes its list, StrayPercents the offsets it rejects, and
 * SamePlaceholders and PlaceholderList build on Placeholders. The functions keep no state between
 * calls, and the views LeadingSpace and TrailingSpace return point into the caller's text.
 */
#include "engine/check/TextRules.h"

#include "SysUtils.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Engine::TextRules {

namespace {
bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
using Sysutils::LowerCaseChar;
bool IsFormatType(char c) noexcept {
  switch (LowerCaseChar(c)) {
    case 'd':
    case 'u':
    case 'e':
    case 'f':
    case 'g':
    case 'n':
    case 'm':
    case 'p':
    case 's':
    case 'x':
      return true;
    default:
      return false;
  }
}
bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Digits or '*' at `at`; returns the end, `star` telling which.
std::size_t ScanCount(std::string_view t, std::size_t at, bool& star, std::size_t& value) {
  star = false;
  value = 0;
  if (at < t.size() && t[at] == '*') {
    star = true;
    return at + 1;
  }
  while (at < t.size() && IsDigit(t[at])) value = value * 10 + static_cast<std::size_t>(t[at++] - '0');
  return at;
}
}  // namespace

std::size_t AcceleratorCount(std::string_view text) noexcept {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&') {
      // Skips the second half of the pair, so "&&&" is one literal ampersand and one mark.
      ++i;
      continue;
    }
    ++count;
  }
  return count;
}

namespace {
std::vector<TPlaceholder> Scan(std::string_view t, std::vector<std::size_t>* strays) {
  std::vector<TPlaceholder> result;
  std::size_t next = 0;  // the argument an unindexed placeholder takes
  std::size_t i = 0;
  while (i < t.size()) {
    if (t[i] != '%') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t at = i + 1;
    if (at < t.size() && t[at] == '%') {
      i = at + 1;
      continue;
    }
    bool star = false;
    std::size_t value = 0;
    std::size_t end = ScanCount(t, at, star, value);
    const bool leadingDigits = !star && end > at;
    std::vector<TPlaceholder> stars;
    if (end > at && end < t.size() && t[end] == ':') {
      next = star ? next : value;  // "%*:" takes its index from an argument; keep counting
      // An index also resets the count: after "%2:s" a plain "%s" takes argument 3.
      at = end + 1;
    } else if (leadingDigits && (end >= t.size() || !IsFormatType(t[end]))) {
      // "%1": an index on its own.
      result.push_back({std::string(t.substr(start, end - start)), value, '\0', true});
      i = end;
      continue;
    }
    // Without an index `at` has not moved, so digits or a '*' seen above are read again here as
    // the width.
    if (at < t.size() && t[at] == '-') ++at;
    end = ScanCount(t, at, star, value);
    // Each '*' uses up an argument before the value does: "%*.*f" takes 0 and 1 for its stars and
    // 2 for the number.
    if (star) stars.push_back({"*", next++, '*', false});
    at = end;
    if (at < t.size() && t[at] == '.') {
      end = ScanCount(t, at + 1, star, value);
      if (star) stars.push_back({"*", next++, '*', false});
      at = end;
    }
    if (at < t.size() && IsFormatType(t[at])) {
      const std::string written(t.substr(start, at + 1 - start));
      for (TPlaceholder& s : stars) {
        s.Text = written;
        result.push_back(s);
      }
      result.push_back({written, next++, LowerCaseChar(t[at]), false});
      i = at + 1;
    } else {
      if (strays) strays->push_back(start);
      // Going on right after the sign lets a placeholder further along be found: "%-%s" gives a
      // stray at 0 and then "%s".
      i = start + 1;  // a percent sign of the text
    }
  }
  return result;
}
}  // namespace

std::vector<TPlaceholder> Placeholders(std::string_view text) { return Scan(text, nullptr); }

std::vector<std::size_t> StrayPercents(std::string_view text) {
  std::vector<std::size_t> strays;
  Scan(text, &strays);
  return strays;
}

bool SamePlaceholders(std::string_view defaultText, std::string_view translation) {
  auto uses = [](std::string_view text) {
    std::set<std::pair<std::size_t, char>> s;
    // A set ignores order and repeats: "%s %d" and "%1:d %0:s" both give argument 0 as s and 1 as
    // d. The lowest bit marks the "%1" style.
    for (const TPlaceholder& p : Placeholders(text)) s.emplace(p.Argument * 2 + (p.Explicit ? 1 : 0), p.Type);
    return s;
  };
  return uses(defaultText) == uses(translation);
}

std::string PlaceholderList(std::string_view text) {
  std::string list;
  for (const TPlaceholder& p : Placeholders(text)) {
    if (p.Type == '*') continue;  // listed with the placeholder it belongs to
    if (!list.empty()) list += ", ";
    list += p.Text;
  }
  return list.empty() ? "none" : list;
}

std::string_view LeadingSpace(std::string_view text) noexcept {
  std::size_t n = 0;
  while (n < text.size() && IsSpace(text[n])) ++n;
  return text.substr(0, n);
}

std::string_view TrailingSpace(std::string_view text) noexcept {
  std::size_t n = text.size();
  while (n > 0 && IsSpace(text[n - 1])) --n;
  return text.substr(n);
}

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  const std::size_t m = a.size(), n = b.size(), over = limit + 1;
  // The difference in length is the least number of insertions or deletions, so the answer is
  // known without a table.
  if ((m > n ? m - n : n - m) > limit) return over;
  // row[j]: the distance of a[0, i) to b[0, j), capped at `over`; cells outside the band hold `over`.
  std::vector<std::size_t> row(n + 1);
  // Columns beyond `limit` start at `over`, which is what the band must find when it reaches a new
  // column on its right.
  for (std::size_t j = 0; j <= n; ++j) row[j] = std::min(j, over);
  for (std::size_t i = 1; i <= m; ++i) {
    const std::size_t lo = i > limit ? i - limit : 1, hi = std::min(n, i + limit);
    // Saves the previous row's cell before the next line overwrites it. With limit 1 and i = 3, lo
    // is 2, so column 1 has left the band and becomes `over`.
    std::size_t diagonal = row[lo - 1];
    row[lo - 1] = lo == 1 ? std::min(i, over) : over;
    std::size_t rowMin = row[lo - 1];
    for (std::size_t j = lo; j <= hi; ++j) {
      const std::size_t above = row[j];
      const std::size_t cost = LowerCaseChar(a[i - 1]) == LowerCaseChar(b[j - 1]) ? 0 : 1;
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + cost, over});
      diagonal = above;
      rowMin = std::min(rowMin, row[j]);
    }
    // No later row can fall below this row's minimum, as each cell builds on its neighbours by
    // adding 0 or 1.
    if (rowMin >= over) return over;
  }
  return row[n];
}

std::size_t SuggestionLimit(std::string_view key) noexcept {
  // A quarter rounded up: 10 characters give 13 / 4 = 3, 13 or more give 4, and an empty key still
  // gives 1.
  return std::clamp<std::size_t>((key.size() + 3) / 4, 1, 4);
}

}  // namespace Engine::TextRules
