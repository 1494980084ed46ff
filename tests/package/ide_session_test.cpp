// lumaro-ide driven by a script on standard input, as a person would type it: the transcript must
// hold the key lines of tests/data/ide/<session>.expected in that order.
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using LumaroTest::ReadBytes;
using LumaroTest::WriteBytes;

std::string Fill(std::string text, const std::string& work) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"@PACKAGE@", LUMARO_PACKAGE_D11}, {"@WORK@", work}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct TSession {
  const char* Name;
  int Generation;
};

void PrintTo(const TSession& s, std::ostream* os) { *os << s.Name; }

class IdeSessionTest : public ::testing::Test {
protected:
  LumaroTest::TScratchDir Scratch;
  const fs::path Work = Scratch.Path();
};

class IdeScriptTest : public IdeSessionTest, public ::testing::WithParamInterface<TSession> {};

TEST_P(IdeScriptTest, TranscriptHoldsTheExpectedLinesInOrder) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  const std::string name = GetParam().Name;
  WriteBytes(Work / "notes.lng", "[ExpPrintingSystem3]\n");
  WriteBytes(Work / "session.txt", Fill(ReadBytes(data / (name + ".txt")), Work.string()));

  const std::string command = "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation " +
                              std::to_string(GetParam().Generation) + " < session.txt > transcript.out 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string transcript = ReadBytes(Work / "transcript.out");
  const std::vector<std::string> got = Lines(transcript);
  std::size_t at = 0;
  for (const std::string& wanted : Lines(Fill(ReadBytes(data / (name + ".expected")), Work.string()))) {
    while (at < got.size() && got[at] != wanted) ++at;
    ASSERT_LT(at, got.size()) << "missing, or out of order: \"" << wanted << "\"\n--- transcript:\n" << transcript;
    ++at;
  }
}

TEST_F(IdeSessionTest, SavedFilesHoldWhatTheSessionDid) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  WriteBytes(Work / "session.txt", Fill(ReadBytes(data / "session11.txt"), Work.string()));
  const std::string command =
      "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation 11 < session.txt > transcript.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(Work / "transcript.out");

  const std::string ini = ReadBytes(Work / "strings.ini");
  EXPECT_NE(ini.find("[ExpPrintingSystem3]"), std::string::npos);
  EXPECT_NE(ini.find("sdxBtnOK=Okay\r\n"), std::string::npos) << ini.substr(0, 200);
  EXPECT_FALSE(fs::exists(Work / "strings")) << "the default extension was not added";

  const std::string form = ReadBytes(Work / "form.dfm");
  EXPECT_NE(form.find("object Form1: TDesignForm\n"), std::string::npos) << form.substr(0, 200);
  EXPECT_NE(form.find("  object LumaroPrintSys31: TLumaroPrintSys3\n"), std::string::npos);
  EXPECT_NE(form.find("    BtnOK = 'Okay'\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sessions, IdeScriptTest,
                         ::testing::Values(TSession{"session11", 11}, TSession{"session7", 7}),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
