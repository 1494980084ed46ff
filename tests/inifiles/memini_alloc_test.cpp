// TMemIniFile when memory runs out half-way through building a section's key index or writing a
// value. A binary of its own: it replaces the global operator new.
#include "IniFiles.h"
#include "StringList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
int allocationsLeft = -1;  // the allocation that fails comes after this many; -1: none fails
}  // namespace

void* operator new(std::size_t size) {
  if (allocationsLeft == 0) {
    allocationsLeft = -1;
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) --allocationsLeft;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Keys read in file order need no index; the first look-up out of order builds it. When that
// build fails, the keys read so far must still count: the repeated "a" must never win.
TEST(TMemIniFileOutOfMemory, FailedIndexBuildKeepsFirstOccurrences) {
  bool failedOnce = false;
  for (int fail = 0; fail < 64; ++fail) {
    Classes::TStringList lines;
    lines.SetText("[s]\r\na=1\r\nb=2\r\na=3\r\n");
    Inifiles::TMemIniFile ini("");
    ini.SetStrings(lines);
    ASSERT_EQ(ini.ReadString("s", "a", "-").str(), "1");
    ASSERT_EQ(ini.ReadString("s", "b", "-").str(), "2");
    allocationsLeft = fail;
    bool failed = false;
    try {
      EXPECT_EQ(ini.ReadString("s", "c", "-").str(), "-");
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    allocationsLeft = -1;
    failedOnce = failedOnce || failed;
    EXPECT_EQ(ini.ReadString("s", "a", "-").str(), "1") << "allocation " << fail << " failed";
    ini.WriteString("s", "a", "4");
    Classes::TStringList written;
    ini.GetStrings(written);
    EXPECT_EQ(written.Text().str(), "[s]\r\na=4\r\nb=2\r\na=3\r\n") << "allocation " << fail << " failed";
    if (!failed) break;  // the look-up needed fewer allocations than `fail`: every one was tried
  }
  EXPECT_TRUE(failedOnce);
}

std::string Text(const Inifiles::TMemIniFile& ini) {
  Classes::TStringList lines;
  ini.GetStrings(lines);
  return lines.Text().str();
}

// One key rewritten with long values, each write made to fail at each of its allocations in turn
// (those come when the written texts need a new block, or are compacted once most of them are
// garbage): a failed write leaves the document as it was, and the same write then succeeds.
TEST(TMemIniFileOutOfMemory, FailedWriteLeavesTheDocumentAsItWas) {
  Classes::TStringList lines;
  lines.SetText("[s]\r\nkeep=1\r\nk=0\r\n");
  Inifiles::TMemIniFile ini("");
  ini.SetStrings(lines);
  ini.WriteString("s", "added", "stays");
  // Written texts beside the one rewritten, more than one block of them.
  const std::string filler(1000, 'f');
  std::string others;
  for (int n = 0; n < 40; ++n) {
    ini.WriteString("t", "o" + std::to_string(n), filler);
    others += "o" + std::to_string(n) + "=" + filler + "\r\n";
  }
  std::string expected = "[s]\r\nkeep=1\r\nk=0\r\nadded=stays\r\n[t]\r\n" + others;
  ASSERT_EQ(Text(ini), expected);
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string value = filler + std::to_string(i);
    for (int fail = 0;; ++fail) {
      allocationsLeft = fail;
      bool failed = false;
      try {
        ini.WriteString("s", "k", value);
      } catch (const std::bad_alloc&) {
        failed = true;
      }
      allocationsLeft = -1;
      if (!failed) break;
      ++failures;
      ASSERT_EQ(Text(ini), expected) << "write " << i << ", allocation " << fail << " failed";
    }
    expected = "[s]\r\nkeep=1\r\nk=" + value + "\r\nadded=stays\r\n[t]\r\n" + others;
    ASSERT_EQ(Text(ini), expected) << "write " << i;
  }
  EXPECT_GE(failures, 4);  // the new blocks and the compactions among the 300 writes
}

}  // namespace

namespace {

// A document's blocks of written texts go to the next document of its thread, which takes those
// of the sizes it needs: a second save of the same texts allocates no room for them.
TEST(TMemIniFileBlocks, TheNextDocumentWritesIntoTheBlocksOfTheLastOne) {
  std::string text = "[s]\r\n";
  for (int i = 0; i < 1000; ++i) text += "k" + std::to_string(i) + "=old\r\n";
  Classes::TStringList lines;
  lines.SetText(text);
  auto value = [](int i) { return std::string(40, 'v') + std::to_string(i); };  // some 50 KB: several blocks
  {
    Inifiles::TMemIniFile first("");
    first.SetStrings(lines);
    for (int i = 0; i < 1000; ++i) first.WriteString("s", "k" + std::to_string(i), value(i));
  }
  std::vector<std::string> keys, values;
  for (int i = 0; i < 1000; ++i) {
    keys.push_back("k" + std::to_string(i));
    values.push_back(value(i));
  }
  Inifiles::TMemIniFile second("");
  second.SetStrings(lines);
  second.WriteString("s", keys[0], values[0]);  // the in-order look-ups' table, and the first block
  allocationsLeft = 0;                          // from here on every allocation fails
  for (std::size_t i = 1; i < keys.size(); ++i) {
    try {
      second.WriteString("s", keys[i], values[i]);
    } catch (const std::bad_alloc&) {
      allocationsLeft = -1;
      FAIL() << "write " << i << " allocated";
    }
  }
  allocationsLeft = -1;
  EXPECT_EQ(second.ReadString("s", "k999", "-").str(), value(999));
}

}  // namespace
