// Inputs the fuzz targets (fuzz/) stopped on, minimised, each checked by the property it broke.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "IniFiles.h"
#include "StringList.h"

namespace {

using Inifiles::TMemIniFile;

std::string Written(const TMemIniFile& ini) {
  Classes::TStringList lines;
  ini.GetStrings(lines);
  return lines.Text().str();
}

TMemIniFile Parse(const std::string& text) {
  Classes::TStringList lines;
  lines.SetText(text);
  TMemIniFile ini("");
  ini.SetStrings(lines);
  return ini;
}

struct TWriteCase {
  const char* Name;
  std::string Document;
  std::string Section, Key, Value;
};

void PrintTo(const TWriteCase& c, std::ostream* os) { *os << c.Name; }

class WriteReadsBack : public testing::TestWithParam<TWriteCase> {};

// fuzz_ini_parse: a WriteString either is refused, leaving the document as it was, or its value
// reads back from the written document, which keeps every section it had.
TEST_P(WriteReadsBack, OrIsRefusedChangingNothing) {
  const TWriteCase& c = GetParam();
  TMemIniFile ini = Parse(c.Document);
  const std::string before = Written(ini);
  Classes::TStringList sectionsBefore;
  ini.ReadSections(sectionsBefore);
  try {
    ini.WriteString(c.Section, c.Key, c.Value);
  } catch (const Inifiles::EIniFileException&) {
    EXPECT_EQ(Written(ini), before);
    return;
  }
  const TMemIniFile again = Parse(Written(ini));
  EXPECT_EQ(again.ReadString(c.Section, c.Key, "(missing)").str(), c.Value) << Written(ini);
  Classes::TStringList sectionsAfter;
  again.ReadSections(sectionsAfter);
  EXPECT_EQ(sectionsAfter.Text().str(), sectionsBefore.Text().str()) << Written(ini);
}

INSTANTIATE_TEST_SUITE_P(FuzzFound, WriteReadsBack,
                         testing::Values(
                             // "[=" is a key line (no ']'), key "["; rewritten as "[=[]" it would open section "=[".
                             TWriteCase{"KeyOpeningBracketValueClosing", "[]\r[=", "", "[", "[]"},
                             TWriteCase{"KeyOpeningBracketIndented", "[s]\r\n  [a=1\r\n", "s", "[a", "x]"},
                             // The same key line keeps reading back when the value holds no ']'.
                             TWriteCase{"KeyOpeningBracketPlainValue", "[s]\n[a=1\n", "s", "[a", "2"}),
                         [](const testing::TestParamInfo<TWriteCase>& param) { return std::string(param.param.Name); });

}  // namespace
