// The RTL's line view reads what the component's INI document reads: on every fixture, each key it
// finds (and each catalogue key) has the value TMemIniFile::ReadString gives, and the sections are
// the same; what it calls each line is what the document makes of it.
#include "ToolRunner.h"

#include "IniFiles.h"
#include "IniLines.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using Inifiles::TIniLine;
using Inifiles::TIniLineKind;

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
  const Inifiles::TIniLines scan(content);

  Classes::TStringList sections;
  ini.ReadSections(sections);
  std::vector<std::string> scanned, read;
  std::set<std::string> seen;
  for (const TIniLine* header : scan.Headers())
    if (seen.insert(Sysutils::LowerCase(header->Name)).second) scanned.emplace_back(header->Name);
  for (const System::AnsiString& s : sections) read.push_back(s.str());
  EXPECT_EQ(scanned, read);

  for (const TIniLine& line : scan.Lines()) {
    if (line.Kind != TIniLineKind::Key || line.Section == 0) continue;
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

TEST(IniLines, ReadsEveryFixtureAsTMemIniFileDoes) {
  const std::vector<fs::path> files = Fixtures();
  ASSERT_GT(files.size(), 20u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const Inifiles::TMemIniFile ini(file.string());
    ExpectSameReading(LumaroTest::ReadBytes(file), ini);
  }
}

// The corners the fixtures touch only once, each as its own document.
TEST(IniLines, ReadsTheCornersOfTheLineRulesAsTMemIniFileDoes) {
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

TEST(IniLines, NumbersLinesAsTheyEndInTheFile) {
  const Inifiles::TIniLines scan("a\r\nb\rc\nd\r\n\r\ne");
  std::vector<std::string> texts;
  for (const TIniLine& l : scan.Lines()) texts.emplace_back(l.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
  EXPECT_EQ(scan.Lines().back().Number, 6u);
  EXPECT_EQ(Inifiles::TIniLines("x\n").Lines().size(), 1u);
  EXPECT_EQ(Inifiles::TIniLines("").Lines().size(), 0u);
}

// Each line as the only line of a section: its kind, its name and its raw value.
TEST(IniLines, NamesWhatEachLineIs) {
  struct TCase {
    const char* Line;
    TIniLineKind Kind;
    const char* Name;
    const char* RawValue;
  };
  const TCase cases[] = {
      {"", TIniLineKind::Blank, "", ""},
      {" \t ", TIniLineKind::Blank, "", ""},
      {";a=1", TIniLineKind::Comment, "", ""},
      {"\t# [S]", TIniLineKind::Comment, "", ""},
      {" [ T ] x=y", TIniLineKind::Section, "T", ""},
      {"[]", TIniLineKind::Section, "", ""},
      {"[a]=b", TIniLineKind::Section, "a", ""},
      {"[a=b", TIniLineKind::Key, "[a", "b"},
      {" k \t= v = w ", TIniLineKind::Key, "k", "v = w"},
      {"=", TIniLineKind::Key, "", ""},
      {"k=\" q \"", TIniLineKind::Key, "k", "\" q \""},
      {"no equals", TIniLineKind::Other, "", ""},
      {"[open", TIniLineKind::Other, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    const std::string content = std::string("[S]\n") + c.Line + "\n";
    const Inifiles::TIniLines scan(content);
    ASSERT_EQ(scan.Lines().size(), 2u);
    const TIniLine& line = scan.Lines()[1];
    EXPECT_EQ(line.Kind, c.Kind);
    EXPECT_EQ(line.Name, c.Name);
    EXPECT_EQ(line.RawValue, c.RawValue);
    EXPECT_EQ(line.Offset, 4u);
    EXPECT_EQ(line.Section, c.Kind == TIniLineKind::Section ? 2u : 1u);
  }
}

// Look-ups of names the document may not hold, compared with TMemIniFile: only ASCII letters
// match ignoring case, and only the first section of a name is read.
TEST(IniLines, LooksUpSectionsAndKeysAsTMemIniFileDoes) {
  struct TCase {
    std::string Document, Section, Key;
  };
  const TCase cases[] = {
      {"[S]\nkey=1\n", "s", "KEY"},
      {"[S]\nkey=1\n", "S", "key "},
      {"[S]\n\xC4=1\n", "S", "\xE4"},
      {"[\xC4]\nk=1\n", "\xE4", "k"},
      {"[S]\n[T]\nk=1\n", "S", "k"},
      {"[S]\na=1\n[s]\nk=2\n", "S", "k"},
      {"k=0\n[S]\n", "", "k"},
      {"[]\nk=1\n", "", "k"},
      {"[S]\n=1\n", "S", ""},
      {"[S]\nabcdefghijklmnopq=1\n", "S", "ABCDEFGHIJKLMNOPQ"},
      {"[S]\nabcdefghijklmnopq=1\n", "S", "abcdefghijklmnopr"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Document) + " [" + c.Section + "] " + c.Key);
    Classes::TStringList list;
    list.SetText(c.Document);
    Inifiles::TMemIniFile ini("");
    ini.SetStrings(list);
    const Inifiles::TIniLines scan(c.Document);
    EXPECT_EQ(scan.ReadSection(c.Section) != nullptr, ini.SectionExists(c.Section));
    const TIniLine* line = scan.ReadKey(c.Section, c.Key);
    EXPECT_EQ(line ? line->Value : Absent.str(), ini.ReadString(c.Section, c.Key, Absent).str());
  }
}

}  // namespace
