// check's line scanner reads what the component's INI document reads: on every fixture, each
// key it finds (and each catalogue key) has the value TMemIniFile::ReadString gives, and the
// sections are the same.
#include "ToolRunner.h"

#include "IniFiles.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "engine/check/IniScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using Engine::IniScan::TIniLine;
using Engine::IniScan::TLineKind;

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(LumaroTest::CliData()))
    if (entry.is_regular_file() && entry.path().extension() == ".ini") files.push_back(entry.path());
  files.push_back(LumaroTest::SourceDir() / "examples" / "translations" / "de.ini");
  files.push_back(LumaroTest::SourceDir() / "examples" / "forms" / "print-dialog-de.ini");
  std::sort(files.begin(), files.end());
  return files;
}

// A default no file holds, so that "absent" cannot pass for a value.
const System::AnsiString Absent("\x01<absent>\x01");

void ExpectSameReading(const std::string& content, const Inifiles::TMemIniFile& ini) {
  const Engine::IniScan::TIniScan scan(content);

  Classes::TStringList sections;
  ini.ReadSections(sections);
  std::vector<std::string> scanned, read;
  std::set<std::string> seen;
  for (const TIniLine* header : scan.Headers())
    if (seen.insert(Sysutils::LowerCase(header->Name)).second) scanned.emplace_back(header->Name);
  for (const System::AnsiString& s : sections) read.push_back(s.str());
  EXPECT_EQ(scanned, read);

  for (const TIniLine& line : scan.Lines()) {
    if (line.Kind != TLineKind::Key || line.Section == 0) continue;
    const std::string_view section = scan.Headers()[line.Section - 1]->Name;
    // A key of a repeated section may be absent from the section read.
    const TIniLine* readLine = scan.ReadKey(section, line.Name);
    EXPECT_EQ(readLine ? readLine->Value : Absent.str(), ini.ReadString(section, line.Name, Absent).str())
        << "line " << line.Number;
    EXPECT_EQ(readLine != nullptr, ini.ValueExists(section, line.Name)) << "line " << line.Number;
  }
  for (const Lumaroprintsys3::TCatalogueEntry& e : Lumaroprintsys3::CatalogueEntries()) {
    const TIniLine* line = scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey);
    EXPECT_EQ(line ? line->Value : Absent.str(), ini.ReadString(Lumaroprintsys3::IniSection, e.IniKey, Absent).str())
        << e.IniKey;
  }
}

TEST(CliScanner, ReadsEveryFixtureAsTMemIniFileDoes) {
  const std::vector<fs::path> files = Fixtures();
  ASSERT_GT(files.size(), 20u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Inifiles::TMemIniFile ini(file.string());
    ExpectSameReading(LumaroTest::ReadBytes(file), ini);
  }
}

// The corners the fixtures touch only once, each as its own document.
TEST(CliScanner, ReadsTheCornersOfTheLineRulesAsTMemIniFileDoes) {
  using namespace std::string_literals;
  const std::string documents[] = {
      "[S]\r\na=1\r\n"s,
      "[S]\na=1"s,
      "[S]\ra=1\rb=2\r"s,
      "[S]\r\n\r\n\na=1\n\r"s,
      "  [ S ]  trailing text\n a = b = c \n"s,
      "[S]\n\ta\t=\t\"quoted\"\t\n"s,
      "[S]\na=\"\\\\ \\r \\n \\t \\x \\\"\n"s,
      "[S]\na=\"\"\nb=\"\nc=\"x\nd=x\"\ne=\"\"\"\n"s,
      "[S]\n;a=1\n#b=2\n  ; c=3\nd=4\n"s,
      "[S]\n=empty key\nA=upper\na=lower\n"s,
      "[S]\n[s]\na=second section of the same name\n"s,
      "a=before\n[S]\n"s,
      "[S]\n[T]\na=in T\n[S]\na=in S again\n"s,
      "[]\na=nameless section\n[S]]\nb=2\n"s,
      "[S]\n[a]=b\n"s,
      "[S]\na=\xE4\x81\0z\nb=1\n"s,
  };
  for (const std::string& content : documents) {
    SCOPED_TRACE(::testing::PrintToString(content));
    Classes::TStringList list;
    list.SetText(content);
    Inifiles::TMemIniFile ini("");
    ini.SetStrings(list);
    ExpectSameReading(content, ini);
  }
}

TEST(CliScanner, NumbersLinesAsTheyEndInTheFile) {
  const Engine::IniScan::TIniScan scan("a\r\nb\rc\nd\r\n\r\ne");
  std::vector<std::string> texts;
  for (const TIniLine& l : scan.Lines()) texts.emplace_back(l.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(scan.Lines().back().Number, 6u);
  EXPECT_EQ(Engine::IniScan::TIniScan("x\n").Lines().size(), 1u);
  EXPECT_EQ(Engine::IniScan::TIniScan("").Lines().size(), 0u);
}

}  // namespace
