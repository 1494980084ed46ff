/*
 * Checks the catalogue that ties each property to its resource identifier, INI key, resource
 * string and text member. Entries either follow one naming pattern or stand in
 * CatalogueExceptions, and the tests cover both groups so that none slips between them. Positions
 * count from 1 and are stored in the entries, and the areas split the same sequence into
 * consecutive ranges.
 */
#include "CatalogueExceptions.h"
#include "Dxpsres.h"
#include "LumaroPrintSys3Catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace Lumaroprintsys3;
using LumaroTest::CatalogueExceptions;
using LumaroTest::TCatalogueException;

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST(Catalogue, NameSetsAreDistinctIgnoringCase) {
  std::set<std::string> props, ids, keys;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    // insert reports false in second when the lower-case name is already there, which points out
    // the colliding entry by name.
    EXPECT_TRUE(props.insert(Lower(e.Property)).second) << e.Property;
    EXPECT_TRUE(ids.insert(Lower(e.ResourceIdentifier)).second) << e.ResourceIdentifier;
    EXPECT_TRUE(keys.insert(Lower(std::string(e.IniKey))).second) << e.IniKey;
  }
  EXPECT_EQ(props.size(), 1096u);
}

TEST(Catalogue, ThirteenEntriesBreakTheNamingRulesExactlyAsListed) {
  const auto entries = CatalogueEntries();
  for (const TCatalogueException& x : CatalogueExceptions) {
    // Positions start at 1 and the array at 0.
    const TCatalogueEntry& e = entries[x.Position - 1];
    EXPECT_EQ(e.Position, x.Position);
    EXPECT_STREQ(e.Property, x.Property);
    EXPECT_STREQ(e.ResourceIdentifier, x.ResourceIdentifier);
    EXPECT_EQ(e.IniKey, x.IniKey);
    EXPECT_EQ(e.ResourceString, x.ResourceString) << x.Property;
    EXPECT_STREQ(e.ResourceString->Identifier, x.ResourceIdentifier);
    EXPECT_EQ(e.Text, x.Text) << x.Property;
  }
}

TEST(Catalogue, EveryOtherEntryFollowsTheNamingRules) {
  std::size_t ruleBreakers = 0;
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const bool listed = std::any_of(std::begin(CatalogueExceptions), std::end(CatalogueExceptions),
                                    [&](const TCatalogueException& x) { return x.Position == e.Position; });
    if (listed) {
      ++ruleBreakers;
      continue;
    }
    // The pattern is the prefix plus the property name: BtnOK belongs to sdxBtnOK, which is also
    // its INI key.
    EXPECT_EQ(std::string(e.ResourceIdentifier), "sdx" + std::string(e.Property)) << e.Position;
    EXPECT_EQ(e.IniKey, e.ResourceIdentifier) << e.Position;
    EXPECT_STREQ(e.ResourceString->Identifier, e.ResourceIdentifier) << e.Position;
  }
  // The count falls short if the exception list repeats a position or names one that no entry has.
  EXPECT_EQ(ruleBreakers, std::size(CatalogueExceptions));
}

TEST(Catalogue, PositionsRunFromBtnOKToGigaBytes) {
  const auto entries = CatalogueEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].Position, i + 1);
  EXPECT_STREQ(entries.front().Property, "BtnOK");
  EXPECT_STREQ(entries.back().Property, "GigaBytes");
}

TEST(Catalogue, AreasCoverEveryEntryOnceInOrder) {
  const auto areas = CatalogueAreas();
  ASSERT_EQ(areas.size(), 52u);
  std::size_t next = 1;
  for (const TCatalogueArea& a : areas) {
    // Each area must start right behind the last one, which rules out gaps and overlaps; the final
    // value is 1096 entries plus one.
    EXPECT_EQ(a.First, next) << a.Heading;
    EXPECT_LE(a.First, a.Last) << a.Heading;
    next = a.Last + 1;
  }
  EXPECT_EQ(next, 1097u);
  EXPECT_STREQ(areas.front().Heading, "Button captions");
  EXPECT_EQ(areas[49].First, 1047u);  // "Levels, pagination, borders and record wrapping"
  EXPECT_EQ(areas[49].Last, 1070u);
}

}  // namespace
