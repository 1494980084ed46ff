// Files written by our TMemIniFile read the same in Free Pascal's TMemIniFile, and the other way
// round. The Pascal side is fpcini.pas, compiled here when the tests run.
#include "IniFiles.h"

#include "ScratchDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

using Inifiles::TMemIniFile;
using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;
using System::AnsiString;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using TValues = std::map<std::pair<std::string, std::string>, std::string>;  // (section, key) -> value

// Single quotes keep the shell from expanding anything. A quote inside closes the string, adds an
// escaped quote and opens it again, so it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? "'\\''"s : std::string(1, c);
  return out + "'";
}

// The field encoding fpcini.pas uses.
std::string Escape(const std::string& s) {
  // A blank or line break inside a field always becomes %XX, so ParseDump can split lines at line
  // breaks and fields at blanks: "a b" becomes "a%20b" and byte 0xE4 becomes "%E4". An empty
  // string stays an empty field.
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    // Where char is signed, 0xE4 would be negative and so would the index b >> 4.
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x21 || b > 0x7E || b == '%' || b == '"') {
      out += '%';
      out += Hex[b >> 4];
      out += Hex[b & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Two characters must follow the '%'. One nearer the end is kept as it stands.
    if (s[i] == '%' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TValues ParseDump(const std::string& text) {
  TValues values;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack its line break. pos then lands past the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const std::size_t a = line.find(' '), b = line.find(' ', a + 1);
    // A line holds exactly two blanks. An empty value still has its blank, as in "Info Empty ",
    // where the substr after b starts at the end and gives "". A malformed line fails the test,
    // but the rest is still parsed.
    if (a == std::string::npos || b == std::string::npos || line.find(' ', b + 1) != std::string::npos) {
      ADD_FAILURE() << "malformed dump line: " << line;
      continue;
    }
    values[{Unescape(line.substr(0, a)), Unescape(line.substr(a + 1, b - a - 1))}] = Unescape(line.substr(b + 1));
  }
  return values;
}

// Every value of the document as our TMemIniFile reads it.
TValues OurValues(const TMemIniFile& ini) {
  TValues values;
  Classes::TStringList sections, keys;
  ini.ReadSections(sections);
  for (const AnsiString& s : sections) {
    ini.ReadSection(s, keys);
    // ReadString's default is "", so a key that is listed but not found would show up here as an
    // empty value.
    for (const AnsiString& k : keys) values[{s.str(), k.str()}] = ini.ReadString(s, k, "").str();
  }
  return values;
}

// Values a plain INI writer and reader keep: 8-bit text, blanks and control bytes inside, '=',
// ';', backslashes and quotes that do not wrap the value.
std::string SampleValue(int i) {
  std::string v = "Wert " + std::to_string(i) + " ";
  // These two bytes run through 0x80 to 0xFF as i grows. For i = 1 they are 0x81 and 0x8A.
  v += static_cast<char>(0x80 + i % 128);
  v += static_cast<char>(0x80 + (i * 7 + 3) % 128);
  v += "\xE4\xDF\xFC";
  // The extras overlap: i = 35 gets the first two, and below 1100 only i = 0 gets all four, since
  // 5 * 7 * 11 * 13 is 5005.
  if (i % 5 == 0) v += " a=b; c";
  if (i % 7 == 0) v += " C:\\Pfad\\";
  if (i % 11 == 0) v += " \"zitiert\" ";
  if (i % 13 == 0) v += "\t\x01\x1F";
  // With "Wert" in front and this at the end, blanks, quotes and control bytes stay inside the
  // value, where trimming or unquoting cannot touch them.
  v += " Ende";
  return v;
}

// The Pascal program is compiled once for the suite, and its outcome is kept in the static
// pointers: FProgram set means ready, FCompileLog set means the compile failed, and neither means
// there was nothing to run it with. SetUp turns that into a run, a failure or a skip for each
// test.
class FpcInterop : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string fpc = LUMARO_FPC;
    if (fpc.empty() || ::access(fpc.c_str(), X_OK) != 0) return;
    fs::create_directories(LUMARO_FPC_WORK_DIR);
    std::string dir = std::string(LUMARO_FPC_WORK_DIR) + "/run-XXXXXX";
    // mkdtemp overwrites the X's in place, so the path is final only after this call.
    if (!::mkdtemp(dir.data())) return;
    FWorkDir = new std::string(dir);
    const std::string log = dir + "/fpc.log";
    const std::string cmd = ShellQuoted(fpc) + " -Mobjfpc -FE" + ShellQuoted(dir) + " -FU" + ShellQuoted(dir) + " " +
                            ShellQuoted(LUMARO_FPCINI_SOURCE) + " >" + ShellQuoted(log) + " 2>&1";
    // A zero exit status alone does not count; the executable must also be there.
    if (std::system(cmd.c_str()) == 0 && ::access((dir + "/fpcini").c_str(), X_OK) == 0)
      FProgram = new std::string(dir + "/fpcini");
    else
      FCompileLog = new std::string(fs::exists(log) ? ReadBytes(log) : "no compiler output");
  }
  static void TearDownTestSuite() {
    if (FWorkDir) {
      std::error_code ec;
      // With the error code, a directory that cannot be removed does not throw out of the
      // teardown.
      fs::remove_all(*FWorkDir, ec);
    }
    delete FWorkDir;
    delete FProgram;
    delete FCompileLog;
    FWorkDir = FProgram = FCompileLog = nullptr;
  }

  void SetUp() override {
    if (FProgram) return;
    // A failed compile is a failure everywhere, while a missing compiler fails only where CI is
    // set and not empty.
    if (FCompileLog) FAIL() << "fpc could not compile " << LUMARO_FPCINI_SOURCE << ":\n" << *FCompileLog;
    const char* ci = std::getenv("CI");
    if (ci && *ci) FAIL() << "fpc (Debian fp-compiler fp-units-fcl) is required on CI but was not found";
    GTEST_SKIP() << "fpc not found; install Debian fp-compiler fp-units-fcl";
  }

  // Runs fpcini; fails the test when it does not succeed.
  void RunFpcIni(const std::string& mode, const std::string& in, const std::string& out) {
    const std::string log = Dir.File("fpcini.log");
    const std::string cmd = "LC_ALL=C LANG=C " + ShellQuoted(*FProgram) + " " + mode + " " + ShellQuoted(in) + " " +
                            ShellQuoted(out) + " >" + ShellQuoted(log) + " 2>&1";
    // ASSERT_EQ leaves only this function, so a caller runs on after a failure. The log is read
    // only when the message is needed.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd << "\n" << ReadBytes(log);
  }

  TValues FpcDump(const std::string& iniPath) {
    const std::string out = Dir.File("dump.txt");
    RunFpcIni("dump", iniPath, out);
    return ParseDump(ReadBytes(out));
  }

  TScratchDir Dir;
  static std::string* FWorkDir;
  static std::string* FProgram;
  static std::string* FCompileLog;
};

std::string* FpcInterop::FWorkDir = nullptr;
std::string* FpcInterop::FProgram = nullptr;
std::string* FpcInterop::FCompileLog = nullptr;

TEST_F(FpcInterop, FileWrittenByUsReadsTheSameInFpc) {
  // As the component saves: its texts merged into a file that already holds some of them.
  const std::string path = Dir.File("ours.ini");
  WriteBytes(path, ReadBytes(LUMARO_TEST_DATA "/ini/partial.ini"));
  {
    TMemIniFile ini(path.c_str());
    ini.WriteString("Texts", "Preview", "Vorschau; Seite 1");
    ini.WriteString("Texts", "BtnCancel", "Abbre\xE4 chen");
    for (int i = 0; i < 1100; ++i) ini.WriteString("Texts", "Text" + std::to_string(i), SampleValue(i));
    ini.WriteString("Info", "Translator", "\xC4nne M\xFCller");
    ini.WriteString("Quoted", "Edges", "  both ends  ");
    ini.UpdateFile();
  }
  // A second object reads the file back, so the comparison covers what was saved and not what the
  // first one held in memory.
  TMemIniFile ours(path.c_str());
  TValues expected = OurValues(ours);
  // The four are Preview, BtnCancel, Translator and Edges. Any further key in partial.ini would
  // break the count.
  ASSERT_EQ(expected.size(), 1100u + 4u);
  // A plain reader keeps our quotes: FPC sees the value as stored.
  expected[{"Quoted", "Edges"}] = "\"  both ends  \"";
  const TValues fpc = FpcDump(path);
  EXPECT_EQ(fpc, expected);
}

TEST_F(FpcInterop, FileWrittenByFpcReadsTheSameInOurs) {
  TValues values;
  for (int i = 0; i < 1100; ++i) values[{"Texts", "Text" + std::to_string(i)}] = SampleValue(i);
  values[{"Texts", "Umlaute"}] = "\xE4\xDF\xFC \xC4\xD6\xDC mit Leerzeichen";
  values[{"Info", "Empty"}] = "";
  values[{"Info", "Formula"}] = "x=1;y=2";
  std::string triples;
  // The input for "write" has the same escaped fields as a dump. The map hands them out sorted, so
  // Info comes before Texts and Text10 before Text2.
  for (const auto& [sk, v] : values) triples += Escape(sk.first) + " " + Escape(sk.second) + " " + Escape(v) + "\n";
  const std::string triplesPath = Dir.File("triples.txt"), path = Dir.File("fpc.ini");
  WriteBytes(triplesPath, triples);
  RunFpcIni("write", triplesPath, path);

  TMemIniFile ini(path.c_str());
  EXPECT_EQ(OurValues(ini), values);

  // And back: a change saved by us over FPC's file is all FPC sees changed.
  ini.WriteString("Texts", "Text5", "ge\xE4ndert");
  // Text5 replaced a value that FPC wrote; this key is new, so both ways of changing the file are
  // covered.
  ini.WriteString("Texts", "Neu", "neu \xFC");
  ini.UpdateFile();
  values[{"Texts", "Text5"}] = "ge\xE4ndert";
  values[{"Texts", "Neu"}] = "neu \xFC";
  EXPECT_EQ(FpcDump(path), values);
}

}  // namespace
