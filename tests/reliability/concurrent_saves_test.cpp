// Saves of one file running at once: real lumaro-ps3 processes started in pairs, each pair on a
// fresh file, must serialise so that the second reads what the first wrote (nobody's texts lost,
// both report success); the component's SaveToFile waits for a save holding the file's lock, gives
// up after the wait in one line without writing, and a killed holder leaves no lock behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "FileIO.h"
#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "ReliabilitySupport.h"
#include "ToolRunner.h"

namespace {

using LumaroTest::RunTool;
using LumaroTest::TToolRun;
using Reliability::ReadBytes;
using Reliability::TScratchDir;
using Reliability::WriteBytes;

constexpr int Pairs = 40;

// Builds a PO catalogue in memory: the header entry with the empty msgid, then one entry whose
// msgctxt is the INI key. `key` and `text` go in unescaped, so neither may hold a quote, a
// backslash or a line break.
std::string Po(const std::string& key, const std::string& text) {
  return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"X-Lumaro-Codepage: "
         "windows-1252\\n\"\n\nmsgctxt \"" +
         key + "\"\nmsgid \"x\"\nmsgstr \"" + text + "\"\n";
}

// What the file must hold once both commands ran, whichever ran first.
struct TPair {
  const char* Name;
  std::vector<std::string> First, Second;  // the two commands, run in the folder of c.ini
  bool AllKeys;                            // every catalogue key is there (update ran)
  // Key and text pairs that must read back from c.ini after both commands, in either order of
  // running.
  std::vector<std::pair<std::string, std::string>> Texts;
};

void PrintTo(const TPair& p, std::ostream* os) { *os << p.Name; }

class ConcurrentCommands : public testing::TestWithParam<TPair> {};

// Each round starts both tools on the same small file. If two imports both read it before either
// wrote, the later write would hold only its own key: with "Lieber nicht" written last, "Zumachen"
// would be gone and the round would count as lost.
TEST_P(ConcurrentCommands, SerialiseAndLoseNothing) {
  const TPair& pair = GetParam();
  const TScratchDir dir;
  WriteBytes(dir.File("close.po"), Po("sdxBtnClose", "Zumachen"));
  WriteBytes(dir.File("cancel.po"), Po("sdxBtnCancel", "Lieber nicht"));
  int lost = 0;
  for (int i = 0; i < Pairs; ++i) {
    SCOPED_TRACE("pair " + std::to_string(i + 1));
    // Rewritten for each round, so no key from the round before can hide a loss. The Jawohl text
    // belongs to neither command and must survive both.
    WriteBytes(dir.File("c.ini"), "[ExpPrintingSystem3]\r\nsdxBtnOK=Jawohl\r\n");
    // launch::async starts the first tool on another thread at once; a deferred call would run
    // only at get(), after the second tool had ended, and nothing would overlap.
    auto first = std::async(std::launch::async, [&] { return RunTool(pair.First, dir.Path()); });
    const TToolRun second = RunTool(pair.Second, dir.Path());
    // Both processes have ended from here on, so the file is read in its final state.
    const TToolRun one = first.get();
    ASSERT_EQ(one.Exit, 0) << one.Err;
    ASSERT_EQ(second.Exit, 0) << second.Err;
    const Inifiles::TMemIniFile file(dir.File("c.ini"));
    // The default "" differs from each expected text, so a missing key counts as lost just as a
    // wrong text does.
    bool complete = file.ReadString(Lumaroprintsys3::IniSection, "sdxBtnOK", "") == "Jawohl";
    for (const auto& [key, text] : pair.Texts)
      complete = complete && file.ReadString(Lumaroprintsys3::IniSection, key, "") == text;
    if (pair.AllKeys)
      for (const auto& e : Lumaroprintsys3::CatalogueEntries())
        complete = complete && file.ValueExists(Lumaroprintsys3::IniSection, e.IniKey);
    EXPECT_TRUE(complete) << ReadBytes(dir.File("c.ini")).substr(0, 400);
    lost += !complete;
  }
  EXPECT_EQ(lost, 0);
  std::cout << "[ figures  ] " << pair.Name << ": " << Pairs << " pairs, " << lost << " lost a side's work\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, ConcurrentCommands,
                         testing::Values(TPair{"ImportAndUpdate",
                                               {"import", "close.po", "-o", "c.ini"},
                                               {"update", "c.ini"},
                                               true,
                                               {{"sdxBtnClose", "Zumachen"}}},
                                         TPair{"TwoImports",
                                               {"import", "close.po", "-o", "c.ini"},
                                               {"import", "cancel.po", "-o", "c.ini"},
                                               false,
                                               {{"sdxBtnClose", "Zumachen"}, {"sdxBtnCancel", "Lieber nicht"}}}),
                         [](const testing::TestParamInfo<TPair>& p) { return std::string(p.param.Name); });

// Restores the lock wait when it goes.
class TLockWaitScope {
 public:
  // SetSaveLockWait hands back the wait it replaces, which the destructor puts back.
  explicit TLockWaitScope(std::chrono::milliseconds wait) : FBefore(Fileio::SetSaveLockWait(wait)) {}
  ~TLockWaitScope() { Fileio::SetSaveLockWait(FBefore); }

 private:
  std::chrono::milliseconds FBefore;
};

// A lock on `path` as another save holds it: its own open file, locked.
int HoldLock(const std::string& path) {
  // flock ties a lock to the open file description, so this separate open conflicts with a save
  // even within one process. Read-only access is enough and also works for a folder. O_CLOEXEC
  // keeps a program started meanwhile from inheriting the lock. The caller closes the descriptor
  // to release it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  return fd;
}

TEST(SaveLock, SaveThatCannotGetTheLockSaysSoInOneLineAndWritesNothing) {
  const TScratchDir dir;
  struct TCase {
    const char* Name;
    bool FileThere;
    const char* State;
  };
  for (const TCase& c : {TCase{"over a file", true, "the file was not changed"},
                         TCase{"no file yet (the folder is locked)", false, "no file was made"}}) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir.File("held.ini");
    // Both cases use this path, and the first ends with a successful save, so its file must go
    // before the second case.
    std::filesystem::remove(path);
    if (c.FileThere) WriteBytes(path, "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n");
    // Without a file there is nothing of its own to lock, so the lock is put on the folder.
    const int holder = HoldLock(c.FileThere ? path : dir.Path().string());
    const TLockWaitScope wait(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    try {
      Reliability::TranslatedComponent().SaveToFile(path);
      ADD_FAILURE() << "the save did not wait for the lock";
    } catch (const Classes::EFCreateError& e) {
      const std::string msg = e.Message().str();
      EXPECT_NE(msg.find(path), std::string::npos) << msg;
      EXPECT_NE(msg.find("another save of it has held its lock for 200 ms; " + std::string(c.State)), std::string::npos)
          << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
    if (c.FileThere)
      EXPECT_EQ(ReadBytes(path), "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n");
    else
      EXPECT_FALSE(std::filesystem::exists(path));
    ::close(holder);
    // Released: the same save goes through.
    Reliability::TranslatedComponent().SaveToFile(path);
    EXPECT_NE(ReadBytes(path).find("sdxBtnOK=Jawohl"), std::string::npos);
  }
}

TEST(SaveLock, SaveWaitsForTheHolderAndThenReadsWhatItWrote) {
  const TScratchDir dir;
  const std::string path = dir.File("c.ini");
  WriteBytes(path, "[ExpPrintingSystem3]\r\nsdxBtnOK=Alt\r\n");
  const int holder = HoldLock(path);
  // No shorter wait is set here: the wait in force must outlast the 100 ms hold below, or the save
  // gives up and get() rethrows its error.
  auto save = std::async(std::launch::async, [&] { Reliability::TranslatedComponent().SaveToFile(path); });
  EXPECT_EQ(save.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "it did not wait";
  // The holder replaces the file as a save does, adding a key of its own, and lets go.
  WriteBytes(dir.File("new.ini"), "[Mine]\r\nkept=1\r\n");
  // The rename puts a new file at `path` while the lock stays on the old one, so a waiting save
  // must read `path` afresh once it gets the lock. Renaming before the close matters: released
  // first, the save could run ahead and be overwritten.
  std::filesystem::rename(dir.File("new.ini"), path);
  ::close(holder);
  save.get();
  const std::string now = ReadBytes(path);
  EXPECT_NE(now.find("[Mine]\r\nkept=1\r\n"), std::string::npos) << "the holder's work was lost";
  EXPECT_NE(now.find("sdxBtnOK=Jawohl"), std::string::npos);
}

TEST(SaveLock, KilledHolderLeavesNoLock) {
  const TScratchDir dir;
  const std::string path = dir.File("c.ini");
  WriteBytes(path, "[ExpPrintingSystem3]\r\n");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened in the child, so the parent shares no descriptor that could keep the lock alive after
    // the kill.
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(0);
  }
  char c;
  // Blocks until the child's byte arrives, which it sends after its flock call, so the kill cannot
  // come before that call.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // A lock left behind would make the save throw after 200 ms. waitpid has already returned, so
  // the kernel has closed the child's descriptors.
  const TLockWaitScope wait(std::chrono::milliseconds(200));
  Reliability::TranslatedComponent().SaveToFile(path);
  EXPECT_NE(ReadBytes(path).find("sdxBtnOK=Jawohl"), std::string::npos);
}

}  // namespace
