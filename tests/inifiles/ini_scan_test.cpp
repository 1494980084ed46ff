// The INI document's line scanning, case folding and name index, each against a plain reference.
#include "ini/CaseFold.h"
#include "ini/LineScan.h"
#include "ini/NameIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Inifiles::Detail;

// Buffers of the bytes that matter to the scanner, and of lengths around its 16- and 64-byte steps.
std::vector<std::string> RandomBuffers(std::string_view alphabet, std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out = {"", "\n", "\r\n", "=", "a=b", std::string(64, 'x'), std::string(64, '=') + "\r"};
  const std::size_t lengths[] = {1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 1000};
  for (std::size_t i = 0; i < count; ++i) {
    std::string s(lengths[i % std::size(lengths)], '\0');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    out.push_back(std::move(s));
  }
  return out;
}

// Byte by byte: where the line from `from` ends and its first '='.
TLineScan ReferenceScan(std::string_view s, std::size_t from) {
  std::size_t end = from;
  while (end < s.size() && s[end] != '\r' && s[end] != '\n') ++end;
  const std::size_t equals = s.substr(from, end - from).find('=');
  return {end, equals == std::string_view::npos ? end : from + equals};
}

// Every line of `s` as the document steps through it (CR LF is one line end), scanned by both.
template <bool Vector>
void ExpectScansLikeReference(const std::string& s) {
  TBasicLineScanner<Vector> scanner(s.data(), s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const TLineScan got = scanner.Scan(pos);
    const TLineScan want = ReferenceScan(s, pos);
    ASSERT_EQ(got, want) << "line at " << pos << " of a buffer of " << s.size() << " bytes";
    const std::size_t end = got.End;
    pos = (end + 1 < s.size() && s[end] == '\r' && s[end + 1] == '\n') ? end + 2 : end + 1;
  }
}

TEST(IniLineScan, BothPathsFindLineEndsAndEqualSignsAsAByteLoop) {
  // Long lines (few line ends) and short ones (many), so lines both span blocks and share them.
  for (const std::string_view alphabet : {"ab=\r\n", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaab=\n", "=\r\r\n\n"}) {
    for (const std::string& s : RandomBuffers(alphabet, 300, 7)) {
      ExpectScansLikeReference<true>(s);
      ExpectScansLikeReference<false>(s);
    }
  }
}

TEST(IniLineScan, BothPathsCountLineFeedsAsAByteLoop) {
  // Past 63 rounds of 64 bytes the vector counters are summed and start again.
  std::vector<std::string> buffers = RandomBuffers("\n\r=a", 100, 11);
  buffers.push_back(std::string(64 * 63 * 3 + 5, '\n'));
  for (const std::string& s : buffers) {
    const auto want = static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
    EXPECT_EQ(CountLineFeeds<true>(s.data(), s.size()), want) << s.size();
    EXPECT_EQ(CountLineFeeds<false>(s.data(), s.size()), want) << s.size();
  }
}

TEST(IniLineScan, BothPathsFindTheFirstEqualSignFromAnyStart) {
  for (const std::string& s : RandomBuffers("abcdefgh=", 200, 13)) {
    for (std::size_t from = 0; from <= s.size(); from += 1 + from / 8) {
      const std::size_t want = std::string_view(s).find('=', from);
      ASSERT_EQ(FindEqualsSign<true>(s, from), want) << s << " from " << from;
      ASSERT_EQ(FindEqualsSign<false>(s, from), want) << s << " from " << from;
    }
  }
}

TEST(IniLineScan, BothPathsTellALineBreakAsAByteLoop) {
  // Lengths around the 16-byte step, the break at every place, the overlapping last load included.
  std::vector<std::string> texts = RandomBuffers("abc\r", 100, 19);
  for (const std::string& s : RandomBuffers("abcdefghijklmno\n", 100, 23)) texts.push_back(s);
  for (std::size_t n = 0; n <= 40; ++n) {
    texts.emplace_back(n, 'x');
    for (std::size_t at = 0; at < n; ++at) {
      for (const char brk : {'\r', '\n'}) {
        std::string s(n, 'x');
        s[at] = brk;
        texts.push_back(std::move(s));
      }
    }
  }
  for (const std::string& s : texts) {
    const bool want = s.find_first_of("\r\n") != std::string::npos;
    ASSERT_EQ(HasLineBreak<true>(s), want) << s.size() << " bytes: " << s;
    ASSERT_EQ(HasLineBreak<false>(s), want) << s.size() << " bytes: " << s;
  }
}

// ---- case folding ----

std::string Lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Names of every length up to 40 from letters, the bytes next to them in ASCII ('@', '[', '`',
// '{') and bytes above 0x7F whose low seven bits are letters, each with a case-changed twin.
std::vector<std::pair<std::string, std::string>> NamePairs(unsigned seed) {
  const std::string alphabet = std::string("aAzZmM@[`{09_") + "\xC1\xE1\xDA\xFA";
  std::mt19937 rng(seed);
  std::vector<std::pair<std::string, std::string>> out;
  for (std::size_t n = 0; n <= 40; ++n) {
    for (int i = 0; i < 40; ++i) {
      std::string a(n, '\0');
      for (char& c : a) c = alphabet[rng() % alphabet.size()];
      std::string b = a;
      for (char& c : b) {
        if (rng() % 2 && std::isalpha(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
          c = static_cast<char>(c ^ 0x20);
        else if (rng() % 16 == 0)
          c = alphabet[rng() % alphabet.size()];  // sometimes a different name
      }
      out.emplace_back(std::move(a), std::move(b));
    }
  }
  return out;
}

TEST(IniCaseFold, EqualityAndHashesFollowAsciiLowering) {
  for (const auto& [a, b] : NamePairs(17)) {
    const bool same = Lowered(a) == Lowered(b);
    ASSERT_EQ(CaseFoldEqual(a, b), same) << '"' << a << "\" ~ \"" << b << '"';
    if (same) {
      ASSERT_EQ(CaseFoldHash(a), CaseFoldHash(b)) << a << " / " << b;
      ASSERT_EQ(KeyHash(a), KeyHash(b)) << a << " / " << b;
    }
  }
}

TEST(IniCaseFold, NamesOfOneLengthThatDifferInOneByteAreNotEqual) {
  // Every byte position of the word loads, overlapping tails included.
  for (std::size_t n = 1; n <= 40; ++n) {
    const std::string a(n, 'k');
    for (std::size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = 'j';
      EXPECT_FALSE(CaseFoldEqual(a, b)) << n << " bytes, differing at " << i;
      b[i] = 'K';
      EXPECT_TRUE(CaseFoldEqual(a, b)) << n << " bytes, case differing at " << i;
    }
  }
}

// ---- the name index ----

struct THashCase {
  const char* Name;
  std::size_t (*Hash)(std::string_view);
};

void PrintTo(const THashCase& c, std::ostream* os) { *os << c.Name; }

class IniNameIndex : public testing::TestWithParam<THashCase> {};

// The index against a map of lowered names: the first entry inserted for a name is the one kept
// and found, whatever the hash (a good one, or one that puts every name in four chains).
TEST_P(IniNameIndex, KeepsAndFindsTheFirstEntryOfEachName) {
  std::mt19937 rng(23);
  std::vector<std::string> names;  // entry i is names[i]
  std::map<std::string, std::size_t> reference;
  TNameIndex index;
  auto matches = [&](std::string_view name) {
    return [&names, name](std::size_t entry) { return CaseFoldEqual(names[entry], name); };
  };
  for (std::size_t i = 0; i < 3000; ++i) {
    std::string name = "k" + std::to_string(rng() % 1500);
    if (rng() % 2) name[0] = 'K';
    names.push_back(name);
    const std::size_t kept = index.Insert(GetParam().Hash(name), i, matches(name));
    const auto [it, inserted] = reference.emplace(Lowered(name), i);
    ASSERT_EQ(kept, it->second) << name;
    if (i % 97 == 0) index.Reserve(names.size() * 2);  // a rehash keeps every entry
  }
  EXPECT_EQ(index.Count(), reference.size());
  for (std::size_t n = 0; n < 1600; ++n) {
    const std::string name = "K" + std::to_string(n);
    const auto it = reference.find(Lowered(name));
    EXPECT_EQ(index.Find(GetParam().Hash(name), matches(name)), it == reference.end() ? NoIndex : it->second) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Hashes, IniNameIndex,
                         testing::Values(THashCase{"KeyHash", [](std::string_view s) { return KeyHash(s); }},
                                         THashCase{"FourChains", [](std::string_view s) { return KeyHash(s) % 4; }}),
                         [](const testing::TestParamInfo<THashCase>& param) { return std::string(param.param.Name); });

TEST(IniNameIndexEmpty, FindsNothing) {
  const TNameIndex index;
  EXPECT_EQ(index.Find(0, [](std::size_t) { return true; }), NoIndex);
}

}  // namespace
