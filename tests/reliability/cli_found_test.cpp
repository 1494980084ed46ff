// Inputs fuzz_check (fuzz/) stopped on, through the tool's checker as `lumaro-ps3 check` runs it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ValidUtf8.h"
#include "engine/check/Check.h"
#include "engine/codepage/CodePage.h"

namespace {

using Lumaroprintsys3::CatalogueEntries;

using LumaroTest::ValidUtf8;

std::vector<System::AnsiString> DefaultTexts() {
  const Lumaroprintsys3::TLumaroPrintSys3 fresh(nullptr);
  std::vector<System::AnsiString> texts;
  for (const auto& e : CatalogueEntries()) texts.push_back(fresh.*e.Text);
  return texts;
}

class CheckReportIsUtf8 : public testing::TestWithParam<std::string> {};

// The old long forms beyond U+10FFFF (4 to 6 bytes) are no UTF-8; glibc's iconv passes them from
// UTF-8 to UTF-8 unchanged, so the report must not rely on it to replace them.
TEST_P(CheckReportIsUtf8, ForBytesBeyondUnicodeInAUtf8File) {
  const Engine::CodePage::TCodePage utf8("UTF-8");
  const std::vector<System::AnsiString> defaults = DefaultTexts();
  const Engine::Check::TCheckReport report = Engine::Check::CheckTranslation("found.ini", GetParam(), utf8, defaults);
  EXPECT_TRUE(ValidUtf8(Engine::Check::FormatText(report))) << Engine::Check::FormatText(report);
  EXPECT_TRUE(ValidUtf8(Engine::Check::FormatJson(report))) << Engine::Check::FormatJson(report);
  EXPECT_TRUE(ValidUtf8(utf8.ToUtf8(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(FuzzFoundCli, CheckReportIsUtf8,
                         testing::Values(std::string("\xF6\x88\x88\x88"),
                                         std::string("[ExpPrintingSystem3]\r\nsdxBtnOK=\xF8\x88\x80\x80\x80\r\n"),
                                         std::string("[ExpPrintingSystem3]\r\nsdx\xFC\x84\x80\x80\x80\x80=1\r\n")),
                         [](const testing::TestParamInfo<std::string>& param) {
                           return "LongForm" + std::to_string(param.index + 4) + "Bytes";
                         });

}  // namespace
