/*
 * Checks a string list through its public calls: text split into lines and joined again, edits by
 * index, indexes outside the list, and files loaded and saved. A helper copies a list into plain
 * strings so that whole contents can be compared at once. The splitting cases form a table run by
 * one parameterised test; the other tests build their own lists and share no state.
 */
#include "StringList.h"

#include "ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Classes::TStringList;
using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using System::AnsiString;
using namespace std::string_literals;

namespace {

std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> out;
  for (const AnsiString& line : list) out.push_back(line.str());
  return out;
}

struct TSplitCase {
  std::string Text;
  std::vector<std::string> Lines;
};

void PrintTo(const TSplitCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.Text) << " -> " << testing::PrintToString(c.Lines);
}

class SetTextSplits : public testing::TestWithParam<TSplitCase> {};

TEST_P(SetTextSplits, AtEveryKindOfLineEnd) {
  TStringList list;
  // The list starts filled: a SetText that appended instead of replacing would leave "stale" in
  // front and fail here, even for the empty text.
  list.Add("stale");
  list.SetText(GetParam().Text);
  EXPECT_EQ(Lines(list), GetParam().Lines);
}

// A final line end opens no further line: "a\r\r\nb\r" ends lines at the first CR, at the CR LF
// pair and at the last CR, which gives "a", "", "b".
INSTANTIATE_TEST_SUITE_P(Cases, SetTextSplits,
                         testing::Values(TSplitCase{"", {}}, TSplitCase{"a", {"a"}}, TSplitCase{"a\r\n", {"a"}},
                                         TSplitCase{"\r\n", {""}}, TSplitCase{"\n\n", {"", ""}},
                                         TSplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                         TSplitCase{"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
                                         TSplitCase{"a\n\rb", {"a", "", "b"}},  // LF CR is two line ends
                                         TSplitCase{"a\r\r\nb\r", {"a", "", "b"}},
                                         TSplitCase{"x\0y\r\n\xE4\xFF"s, {"x\0y"s, "\xE4\xFF"}}));

TEST(TStringList, TextEndsEveryLineInCrLfAndRoundTripsThroughSetText) {
  TStringList list;
  list.Add("one");
  list.Add("");
  list.Add("t\0o"s);
  EXPECT_EQ(list.Text().str(), "one\r\n\r\nt\0o\r\n"s);
  TStringList copy;
  copy.SetText(list.Text());
  EXPECT_EQ(copy, list);
  EXPECT_EQ(TStringList().Text().str(), "");
}

TEST(TStringList, EditingKeepsOrder) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("d"), 1);
  list.Insert(0, "a");
  list.Insert(2, "c");
  // Index 4 equals the count here, so this insert appends.
  list.Insert(4, "e");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  list.Delete(1);
  list.Put(0, "A");
  list[1] = "C";
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"A", "C", "d", "e"}));
  EXPECT_EQ(list.Strings(3), "e");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(TStringList, IndexOutsideTheListThrowsNamingTheIndex) {
  TStringList list;
  list.Add("only");
  EXPECT_THROW(list.Strings(1), Classes::EStringListError);
  EXPECT_THROW(list.Strings(-1), Classes::EStringListError);
  EXPECT_THROW(list.Put(1, "x"), Classes::EStringListError);
  EXPECT_THROW(list.Delete(1), Classes::EStringListError);
  // With one line in the list, 1 would still be a valid place to insert, so the first index
  // refused is 2.
  EXPECT_THROW(list.Insert(2, "x"), Classes::EStringListError);
  try {
    (void)list.Strings(7);
    FAIL() << "no exception";
  } catch (const Classes::EStringListError& e) {
    EXPECT_THAT(e.Message().str(), testing::HasSubstr("(7)"));
  }
  EXPECT_EQ(list.Count(), 1);
}

TEST(TStringList, FileRoundTripAndAbsentFile) {
  TScratchDir dir;
  const std::string path = dir.File("list.txt");
  WriteBytes(path, "a\nb\r\n\xE4\r");
  TStringList list;
  list.LoadFromFile(path.c_str());
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b", "\xE4"}));
  list.SaveToFile(path.c_str());
  EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n\xE4\r\n");

  // A load that fails must leave the list's earlier lines in place.
  TStringList kept;
  kept.Add("kept");
  const std::string absent = dir.File("absent.txt");
  try {
    kept.LoadFromFile(absent.c_str());
    FAIL() << "no exception";
  } catch (const Classes::EFOpenError& e) {
    EXPECT_THAT(e.Message().str(), testing::HasSubstr(absent));
  }
  EXPECT_EQ(Lines(kept), std::vector<std::string>{"kept"});
}

}  // namespace
