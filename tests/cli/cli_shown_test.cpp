// A text of a translation file shown in a finding: escaped as every message shows texts, cut
// after a number of characters.
#include "engine/check/Check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace std::string_literals;

namespace {

struct TEscapedCase {
  std::string Utf8;
  std::size_t Limit;
  std::string Shown;
};

void PrintTo(const TEscapedCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.Utf8) << " limit " << c.Limit << " -> " << testing::PrintToString(c.Shown);
}

class EscapedText : public testing::TestWithParam<TEscapedCase> {};

TEST_P(EscapedText, EscapesAsMessagesDoAndCutsAtTheLimit) {
  EXPECT_EQ(Engine::Check::EscapedText(GetParam().Utf8, GetParam().Limit), GetParam().Shown);
}

constexpr std::size_t All = std::string::npos;

INSTANTIATE_TEST_SUITE_P(
    Texts, EscapedText,
    testing::Values(TEscapedCase{"", All, ""}, TEscapedCase{"plain", All, "plain"},
                    // Quotes and backslashes stay: the caller puts the quotes around it.
                    TEscapedCase{"say \"c:\\x\"", All, "say \"c:\\x\""}, TEscapedCase{"a\r\n\tb", All, "a\\r\\n\\tb"},
                    // Nothing reaches the terminal that acts on it: C0, DEL, and the C1 controls.
                    TEscapedCase{"\x1B[31mred\x7F", All, "\\x1B[31mred\\x7F"},
                    TEscapedCase{"a\302\205b", All, "a\\u0085b"},
                    // The limit counts characters, not bytes; a text of exactly the limit is whole.
                    TEscapedCase{"\xC3\xA4\xC3\xB6\xC3\xBC", 3, "\xC3\xA4\xC3\xB6\xC3\xBC"},
                    TEscapedCase{"\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6..."},
                    TEscapedCase{"\342\202\254abc", 1, "\xE2\x82\xAC..."}, TEscapedCase{"abc", 0, "..."}));

}  // namespace
