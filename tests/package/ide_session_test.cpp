// lumaro-ide driven by a script on standard input, as a person would type it: the transcript must
// hold the key lines of tests/data/ide/<session>.expected in that order.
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

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out) << "cannot write " << path;
}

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
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lumaro-ide-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Work = fs::canonical(pattern);
  }
  void TearDown() override { fs::remove_all(Work); }
  fs::path Work;
};

class IdeScriptTest : public IdeSessionTest, public ::testing::WithParamInterface<TSession> {};

TEST_P(IdeScriptTest, TranscriptHoldsTheExpectedLinesInOrder) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  const std::string name = GetParam().Name;
  WriteFile(Work / "notes.lng", "[ExpPrintingSystem3]\n");
  WriteFile(Work / "session.txt", Fill(ReadFile(data / (name + ".txt")), Work.string()));

  const std::string command = "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation " +
                              std::to_string(GetParam().Generation) + " < session.txt > transcript.out 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string transcript = ReadFile(Work / "transcript.out");
  const std::vector<std::string> got = Lines(transcript);
  std::size_t at = 0;
  for (const std::string& wanted : Lines(Fill(ReadFile(data / (name + ".expected")), Work.string()))) {
    while (at < got.size() && got[at] != wanted) ++at;
    ASSERT_LT(at, got.size()) << "missing, or out of order: \"" << wanted << "\"\n--- transcript:\n" << transcript;
    ++at;
  }
}

TEST_F(IdeSessionTest, SavedFilesHoldWhatTheSessionDid) {
  const fs::path data = fs::path(LUMARO_TEST_DATA) / "ide";
  WriteFile(Work / "session.txt", Fill(ReadFile(data / "session11.txt"), Work.string()));
  const std::string command =
      "cd '" + Work.string() + "' && '" LUMARO_IDE "' --generation 11 < session.txt > transcript.out 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(Work / "transcript.out");

  const std::string ini = ReadFile(Work / "strings.ini");
  EXPECT_NE(ini.find("[ExpPrintingSystem3]"), std::string::npos);
  EXPECT_NE(ini.find("sdxBtnOK=Okay\r\n"), std::string::npos) << ini.substr(0, 200);
  EXPECT_FALSE(fs::exists(Work / "strings")) << "the default extension was not added";

  const std::string form = ReadFile(Work / "form.dfm");
  EXPECT_NE(form.find("object Form1: TDesignForm\n"), std::string::npos) << form.substr(0, 200);
  EXPECT_NE(form.find("  object LumaroPrintSys31: TLumaroPrintSys3\n"), std::string::npos);
  EXPECT_NE(form.find("    BtnOK = 'Okay'\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sessions, IdeScriptTest,
                         ::testing::Values(TSession{"session11", 11}, TSession{"session7", 7}),
                         [](const auto& param) { return std::string(param.param.Name); });

}  // namespace
