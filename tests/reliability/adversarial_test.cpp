// Each input built to hurt (AdversarialInputs.h) goes through the library's reader for its kind
// and must finish with the right result: the texts read, the lines kept, or a clear EReadError.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "AdversarialInputs.h"

namespace Reliability {
void PrintTo(const TAdversarialInput& input, std::ostream* os) { *os << input.Name; }
}  // namespace Reliability

namespace {

using Reliability::TAdversarialInput;

class AdversarialInput : public testing::TestWithParam<TAdversarialInput> {};

TEST_P(AdversarialInput, FinishesWithTheRightResult) {
  const TAdversarialInput& input = GetParam();
  const std::string bytes = input.Make();
  EXPECT_EQ(input.Verify(bytes), "") << input.What;
}

std::string TestName(const testing::TestParamInfo<TAdversarialInput>& info) {
  std::string name;
  for (const char* p = info.param.Name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Adversarial, AdversarialInput,
                         testing::ValuesIn(Reliability::AdversarialInputs().begin(),
                                           Reliability::AdversarialInputs().end()),
                         TestName);

}  // namespace
