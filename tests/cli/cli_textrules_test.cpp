// What check compares between a default text and its translation.
#include "engine/check/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Engine::TextRules;

// Pairs are taken from the left and yield a literal ampersand, so in "&&&OK" the first two cancel
// out and the third is the one mark. A lone ampersand with nothing behind it, as in "end&", still
// counts.
TEST(CliTextRules, CountsAcceleratorMarksButNotLiteralAmpersands) {
  const struct {
    const char* Text;
    std::size_t Marks;
  } cases[] = {
      {"", 0},      {"OK", 0},   {"&OK", 1}, {"&&OK", 0}, {"&&&OK", 1},      {"Save && &Close", 1},
      {"&a &b", 2}, {"end&", 1}, {"&&", 0},  {"&&&&", 0}, {"R&&D &Team", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(AcceleratorCount(c.Text), c.Marks) << c.Text;
}

// Two texts match when they consume the same arguments with the same types. Width, precision and
// the case of the type letter don't matter, but a star takes an argument of its own, so "%*d"
// differs from "%d". Unindexed "%s and %s" uses arguments 0 and 1, just as "%1:s und %0:s" does,
// while "%1:s vor %1:s" leaves argument 0 out.
TEST(CliTextRules, ComparesTheArgumentsFormatWouldConsume) {
  const struct {
    const char* Default;
    const char* Translation;
    bool Same;
  } cases[] = {
      {"File \"%s\" exists", "Datei \"%s\" existiert", true},
      {"%s on %s", "%s an %s", true},
      {"%s on %s", "%s", false},
      {"%d - %d", "%d bis %s", false},
      {"Count: %d", "Anzahl: %u", false},
      {"%0:s then %1:s", "%1:s vor %0:s", true},
      {"%0:s then %1:s", "%1:s vor %1:s", false},
      {"%s and %s", "%1:s und %0:s", true},
      {"%-10s|%.2f", "%s|%f", true},
      {"%*d", "%d", false},
      {"%*d", "%*d", true},
      {"%d%%", "%d %%", true},
      {"%d%%", "%d", true},
      {"100%", "100 %", true},
      {"Gray 80%", "Grau 80 %", true},
      {"%1 of %2", "%2 von %1", true},
      {"%1 of %2", "%1 von", false},
      {"%x %e %g %n %p %m", "%X %E %G %N %P %M", true},
      {"%s", "%S", true},
      {"plain", "%s", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SamePlaceholders(c.Default, c.Translation), c.Same) << c.Default << " / " << c.Translation;
}

// Placeholders keep their written form, index, width and precision included. The escaped pair "%%"
// is left out, and a text without placeholders gives the word "none", not an empty string.
TEST(CliTextRules, ListsPlaceholdersAsWritten) {
  EXPECT_EQ(PlaceholderList("%0:s, %-10s and %.2f (100%%)"), "%0:s, %-10s, %.2f");
  EXPECT_EQ(PlaceholderList("%*d"), "%*d");
  EXPECT_EQ(PlaceholderList("50% off"), "none");
}

// The results are byte offsets counted from zero: in "50% off, %d%%" only the sign at offset 2 is
// stray, as the last two form an escaped pair.
TEST(CliTextRules, FindsPercentSignsThatStartNoPlaceholder) {
  EXPECT_EQ(StrayPercents("%d %"), (std::vector<std::size_t>{3}));
  EXPECT_EQ(StrayPercents("50% off, %d%%"), (std::vector<std::size_t>{2}));
  EXPECT_TRUE(StrayPercents("%s %1 %%").empty());
}

// A text of nothing but blanks is returned whole, and one without blanks at that end gives an
// empty string.
TEST(CliTextRules, WhiteSpaceAtTheEnds) {
  EXPECT_EQ(LeadingSpace(" \tab c "), " \t");
  EXPECT_EQ(TrailingSpace("ab c \r\n"), " \r\n");
  EXPECT_EQ(TrailingSpace("   "), "   ");
  EXPECT_EQ(LeadingSpace("x"), "");
}

TEST(CliTextRules, SuggestsOnlyKeysWithinAQuarterOfTheirLength) {
  // Case is ignored, so only the added "2" counts here; the swapped letters in the next pair cost
  // two edits, as a swap is no single step.
  EXPECT_EQ(EditDistance("sdxBtnOk2", "sdxBtnOK"), 1u);
  EXPECT_EQ(EditDistance("SDXBTNCANCLE", "sdxBtnCancel"), 2u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  // The limit is the length divided by four, held between 1 and 4: 8 characters give 2, 2
  // characters would give 0 and are raised to 1, and 35 would give 8 and are cut to 4.
  EXPECT_EQ(SuggestionLimit("sdxBtnOK"), 2u);
  EXPECT_EQ(SuggestionLimit("ab"), 1u);
  EXPECT_EQ(SuggestionLimit("sdxPrintDialogNumberOfCopiesAndMore"), 4u);
}

// The bounded distance against a plain full-table Levenshtein, for every pair of short strings
// over a small alphabet (letters in both cases, so that case folding counts) and every limit.
TEST(CliTextRules, BoundedEditDistanceIsTheDistanceOrOneMoreThanTheLimit) {
  auto reference = [](std::string_view a, std::string_view b) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    // The first column and row are the distances to the empty string: i deletions or j insertions.
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j)
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (fold(a[i - 1]) != fold(b[j - 1]))});
    return d[a.size()][b.size()];
  };
  // Each step appends the four letters to an earlier word, so the list grows shortest first: 1 + 4
  // + 16 + 64 + 256 = 341 words up to length 4, and it stops at 401.
  std::vector<std::string> words{""};
  for (std::size_t at = 0; words.size() < 400; ++at)
    for (const char c : {'a', 'B', 'b', 'c'})
      words.push_back(words[at] + c);  // all words up to length 4, then some of 5
  words.push_back("sdxBtnCancel");
  words.push_back("SDXBTNCANCLE");
  for (const std::string& a : words)
    for (const std::string& b : words) {
      const std::size_t expected = reference(a, b);
      ASSERT_EQ(EditDistance(a, b), expected) << a << " / " << b;
      // Above the limit the exact distance is not reported: a distance of 5 under limit 2 must
      // come back as 3, while a distance of 2 under the same limit stays 2.
      for (std::size_t limit = 0; limit <= 5; ++limit)
        ASSERT_EQ(EditDistance(a, b, limit), std::min(expected, limit + 1)) << a << " / " << b << " within " << limit;
    }
}

}  // namespace
