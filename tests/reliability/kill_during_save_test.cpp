// A process saving a translation file in a loop is killed with SIGKILL at random moments. After
// each kill the file holds exactly one of the two complete contents it alternates between, and
// the next save succeeds. A kill between creating the temporary file and renaming it leaves that
// one temporary file (".target.ini.XXXXXX") behind: nothing can remove it once the process is
// gone; the target itself is never partial.
// SIGINT, SIGTERM and SIGHUP sent while a save writes the file in place (slowed down through the
// file layer's seam) are acted on only once the file holds all of its new content.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "ReliabilitySupport.h"

namespace {

using Lumaroprintsys3::TLumaroPrintSys3;
using Reliability::ReadBytes;
using Reliability::TScratchDir;

constexpr int Rounds = 30;
constexpr int MaxDelayMs = 20;

// Content A: the German texts; content B: every text changed and longer, so that any mix or cut
// of the two is neither.
void MakeA(TLumaroPrintSys3& c) { c.LoadFromFile(Reliability::GermanTranslationPath()); }
void MakeB(TLumaroPrintSys3& c) {
  MakeA(c);
  c.BtnOK = "B-OK " + std::string(300, 'b');
  c.BtnCancel = "B-Cancel \xE4\xF6\xFC";
}

// Tells the parent through `ready` when the saving starts, so that every kill lands in the loop.
[[noreturn]] void SaveForever(const std::string& path, int ready) {
  TLumaroPrintSys3 a(nullptr), b(nullptr);
  MakeA(a);
  MakeB(b);
  const char go = 1;
  if (::write(ready, &go, 1) != 1) std::_Exit(4);
  for (unsigned n = 0;; ++n) {
    try {
      (n % 2 ? b : a).SaveToFile(path);
    } catch (const std::exception& e) {
      std::cerr << "child: save failed: " << e.what() << '\n';
      std::_Exit(3);
    }
  }
}

std::vector<std::string> TemporaryFiles(const TScratchDir& dir) {
  std::vector<std::string> temps;
  for (const std::string& name : dir.Entries())
    if (name.starts_with(".target.ini.")) temps.push_back(name);
  return temps;
}

TEST(KillDuringSave, LeavesOneCompleteContentAndTheNextSaveSucceeds) {
  TScratchDir dir;
  const std::string path = dir.File("target.ini");
  TLumaroPrintSys3 a(nullptr), b(nullptr);
  MakeA(a);
  MakeB(b);
  b.SaveToFile(path);
  const std::string bytesB = ReadBytes(path);
  a.SaveToFile(path);
  const std::string bytesA = ReadBytes(path);
  ASSERT_NE(bytesA, bytesB);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delayMs(0, MaxDelayMs);
  int sawA = 0, sawB = 0, temporaries = 0;
  for (int round = 1; round <= Rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::cout.flush();
    std::cerr.flush();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
      ::close(ready[0]);
      SaveForever(path, ready[1]);
    }
    ::close(ready[1]);
    char go = 0;
    const ssize_t got = ::read(ready[0], &go, 1);
    ::close(ready[0]);
    ASSERT_EQ(got, 1) << "the saving process did not start";

    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the saving process ended by itself (status " << status << ")";

    const std::string now = ReadBytes(path);
    ASSERT_TRUE(now == bytesA || now == bytesB) << "the file holds " << now.size() << " bytes, neither A ("
                                                << bytesA.size() << ") nor B (" << bytesB.size() << ")";
    (now == bytesA ? sawA : sawB)++;

    const std::vector<std::string> temps = TemporaryFiles(dir);
    ASSERT_LE(temps.size(), 1u) << "more than the one temporary file of the killed save";
    temporaries += static_cast<int>(temps.size());
    for (const std::string& t : temps) {
      EXPECT_EQ(t.size(), std::string(".target.ini.XXXXXX").size()) << t;
      std::filesystem::remove(dir.Path() / t);  // what a clean-up after a crash would do
    }

    a.SaveToFile(path);
    ASSERT_EQ(ReadBytes(path), bytesA) << "the save after the kill";
    EXPECT_TRUE(TemporaryFiles(dir).empty());
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target.ini"});
  std::cout << "[ figures  ] " << Rounds << " kills: file held A " << sawA << " times, B " << sawB
            << " times, never anything else; " << temporaries << " kills left a temporary file\n";
}

// Saves in place (every creating open refused, as in a folder the caller may not write), a
// kilobyte a write with a pause after each, and tells `ready` at the first write.
class TSlowInPlaceOps : public Fileio::TFileSystemOps {
 public:
  explicit TSlowInPlaceOps(int ready) : FReady(ready) {}
  int Open(int dirFd, const char* path, int flags, mode_t mode) override {
    if (flags & O_CREAT) {
      errno = EACCES;
      return -1;
    }
    return TFileSystemOps::Open(dirFd, path, flags, mode);
  }
  // A gather write as a write of its first piece, which it may be: each write goes through Write.
  ssize_t WriteV(int fd, const struct iovec* pieces, int count) override {
    return count > 0 ? Write(fd, pieces[0].iov_base, pieces[0].iov_len) : 0;
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (FReady >= 0) {
      const char go = 1;
      if (::write(FReady, &go, 1) != 1) std::_Exit(4);
      FReady = -1;
    }
    const ssize_t n = TFileSystemOps::Write(fd, buffer, std::min<std::size_t>(count, 1024));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return n;
  }

 private:
  int FReady;
};

class SignalDuringInPlaceSave : public testing::TestWithParam<int> {};

TEST_P(SignalDuringInPlaceSave, IsActedOnOnceTheFileHoldsItsNewContent) {
  const int signal = GetParam();
  TScratchDir dir;
  const std::string path = dir.File("target.ini");
  TLumaroPrintSys3 a(nullptr), b(nullptr);
  MakeA(a);
  MakeB(b);
  b.SaveToFile(path);
  const std::string bytesB = ReadBytes(path);
  a.SaveToFile(path);
  ASSERT_GT(bytesB.size(), 40u * 1024) << "too short to be cut by the signal";

  std::cout.flush();
  std::cerr.flush();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << "fork failed";
  if (child == 0) {
    ::close(ready[0]);
    TSlowInPlaceOps ops(ready[1]);
    Fileio::TFileSystemOpsScope scope(ops);
    try {
      Fileio::TSaveWatch watch;
      b.SaveToFile(path);
      std::_Exit(watch.Reports().size() == 1 && watch.Reports()[0].Way == Fileio::TSaveWay::InPlace ? 0 : 5);
    } catch (const std::exception& e) {
      std::cerr << "child: save failed: " << e.what() << '\n';
      std::_Exit(3);
    }
  }
  ::close(ready[1]);
  char go = 0;
  const ssize_t got = ::read(ready[0], &go, 1);
  ::close(ready[0]);
  ASSERT_EQ(got, 1) << "the save did not start writing";
  ASSERT_EQ(::kill(child, signal), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
      << "the signal was not acted on after the save (status " << status << ")";
  const std::string now = ReadBytes(path);
  EXPECT_EQ(now.size(), bytesB.size());
  EXPECT_TRUE(now == bytesB) << "the signal cut the save: the file is a mix of old and new";
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target.ini"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringInPlaceSave, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) { return std::string(::sigabbrev_np(p.param)); });

}  // namespace
