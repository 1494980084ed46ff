// What check compares between a default text and its translation.
#include "Ps3TextRules.h"

#include <gtest/gtest.h>

namespace {

using namespace Ps3textrules;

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

TEST(CliTextRules, ListsPlaceholdersAsWritten) {
  EXPECT_EQ(PlaceholderList("%0:s, %-10s and %.2f (100%%)"), "%0:s, %-10s, %.2f");
  EXPECT_EQ(PlaceholderList("%*d"), "%*d");
  EXPECT_EQ(PlaceholderList("50% off"), "none");
}

TEST(CliTextRules, FindsPercentSignsThatStartNoPlaceholder) {
  EXPECT_EQ(StrayPercents("%d %"), (std::vector<std::size_t>{3}));
  EXPECT_EQ(StrayPercents("50% off, %d%%"), (std::vector<std::size_t>{2}));
  EXPECT_TRUE(StrayPercents("%s %1 %%").empty());
}

TEST(CliTextRules, WhiteSpaceAtTheEnds) {
  EXPECT_EQ(LeadingSpace(" \tab c "), " \t");
  EXPECT_EQ(TrailingSpace("ab c \r\n"), " \r\n");
  EXPECT_EQ(TrailingSpace("   "), "   ");
  EXPECT_EQ(LeadingSpace("x"), "");
}

TEST(CliTextRules, SuggestsOnlyKeysWithinAQuarterOfTheirLength) {
  EXPECT_EQ(EditDistance("sdxBtnOk2", "sdxBtnOK"), 1u);
  EXPECT_EQ(EditDistance("SDXBTNCANCLE", "sdxBtnCancel"), 2u);
  EXPECT_EQ(EditDistance("", "abc"), 3u);
  EXPECT_EQ(SuggestionLimit("sdxBtnOK"), 2u);
  EXPECT_EQ(SuggestionLimit("ab"), 1u);
  EXPECT_EQ(SuggestionLimit("sdxPrintDialogNumberOfCopiesAndMore"), 4u);
}

}  // namespace
