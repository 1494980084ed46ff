// Every system call a save makes, failed in turn (call 1 of N, then 2 of N, ... N of N), through
// the file layer's seam (Fileio::TFileSystemOps). Each time:
//   - a failure up to and including the rename leaves the old file byte for byte (or no file);
//   - a failure after the rename (the folder's open or fsync) leaves exactly the new content;
//   - a failing close of the file read first loses nothing, so that save succeeds;
//   - the error is the documented class, names the path and gives the OS reason;
//   - no temporary file and no descriptor is left.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FileIO.h"
#include "LumaroPrintSys3.h"
#include "ReliabilitySupport.h"
#include "Streaming.h"
#include "StringList.h"

namespace {

using Lumaroprintsys3::TLumaroPrintSys3;
using Reliability::ReadBytes;
using Reliability::TScratchDir;
using Reliability::WriteBytes;
using testing::HasSubstr;

// Where in a save a call belongs.
enum class TPoint { ReadOpen, Read, ReadClose, TempOpen, Write, Fsync, TempClose, Rename, FolderOpen, FolderFsync };

const char* PointName(TPoint p) {
  switch (p) {
    case TPoint::ReadOpen:
      return "open for reading";
    case TPoint::Read:
      return "read";
    case TPoint::ReadClose:
      return "close after reading";
    case TPoint::TempOpen:
      return "open of the temporary file";
    case TPoint::Write:
      return "write";
    case TPoint::Fsync:
      return "fsync";
    case TPoint::TempClose:
      return "close of the temporary file";
    case TPoint::Rename:
      return "rename";
    case TPoint::FolderOpen:
      return "open of the folder";
    case TPoint::FolderFsync:
      return "folder fsync";
  }
  return "?";
}

// Numbers every call of the file layer and fails the one numbered FailAt (1-based; 0: none) with
// the errno a real failure there would give.
class TNumberingOps : public Fileio::TFileSystemOps {
 public:
  explicit TNumberingOps(std::size_t failAt = 0, std::size_t maxTransfer = 0)
      : FFailAt(failAt), FMaxTransfer(maxTransfer) {}

  std::vector<TPoint> Calls;
  int FailedErrno = 0;

  int Open(const char* path, int flags, mode_t mode) override {
    const TPoint p = (flags & O_DIRECTORY) ? TPoint::FolderOpen
                     : (flags & O_CREAT)   ? TPoint::TempOpen
                                           : TPoint::ReadOpen;
    if (Fail(p, EACCES)) return -1;
    const int fd = TFileSystemOps::Open(path, flags, mode);
    if (fd >= 0) FKind[fd] = p;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (Fail(TPoint::Read, EIO)) return -1;
    return TFileSystemOps::Read(fd, buffer, Capped(count));
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (Fail(TPoint::Write, ENOSPC)) return -1;
    return TFileSystemOps::Write(fd, buffer, Capped(count));
  }
  int Fsync(int fd) override {
    if (Fail(TPoint::Fsync, EIO)) return -1;
    return TFileSystemOps::Fsync(fd);
  }
  int FsyncDir(int fd) override {
    if (Fail(TPoint::FolderFsync, EIO)) return -1;
    return TFileSystemOps::FsyncDir(fd);
  }
  int Close(int fd) override {
    const TPoint p = FKind[fd] == TPoint::ReadOpen ? TPoint::ReadClose : TPoint::TempClose;
    FKind.erase(fd);
    if (Fail(p, EIO)) {
      ::close(fd);  // as on Linux: the descriptor is gone even when close reports an error
      errno = EIO;
      return -1;
    }
    return TFileSystemOps::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    if (Fail(TPoint::Rename, EXDEV)) return -1;
    return TFileSystemOps::Rename(from, to);
  }

 private:
  bool Fail(TPoint p, int err) {
    Calls.push_back(p);
    if (Calls.size() != FFailAt) return false;
    FailedErrno = err;
    errno = err;
    return true;
  }
  std::size_t Capped(std::size_t count) const { return FMaxTransfer ? std::min(count, FMaxTransfer) : count; }

  std::size_t FFailAt;
  std::size_t FMaxTransfer;
  std::map<int, TPoint> FKind;
};

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// One way of saving a file and the state the folder holds before it.
struct TSaver {
  const char* Name;
  std::size_t MaxTransfer;                     // 0: whole writes; else short writes of this size
  std::optional<std::string> (*OldContent)();  // nullopt: the file does not exist yet
  std::function<void(const std::string& path)> Save;
};

void PrintTo(const TSaver& s, std::ostream* os) { *os << s.Name; }

std::optional<std::string> GermanFile() { return ReadBytes(Reliability::GermanTranslationPath()); }
std::optional<std::string> NoFile() { return std::nullopt; }
std::optional<std::string> SmallForm() { return std::string("object Old: TComponent\n  Tag = 1\nend\n"); }

// A component holding the German texts with two of them changed, so that old and new differ.
TLumaroPrintSys3& Translated() {
  static const std::unique_ptr<TLumaroPrintSys3> c = [] {
    auto component = std::make_unique<TLumaroPrintSys3>(nullptr);
    component->LoadFromFile(Reliability::GermanTranslationPath());
    component->BtnOK = "Jawohl";
    component->BtnCancel = "Lieber nicht \xE4\xF6\xFC";
    return component;
  }();
  return *c;
}

void SaveComponent(const std::string& path) { Translated().SaveToFile(path); }
void SaveForm(const std::string& path) {
  Classes::TComponent form(nullptr);
  form.SetName("Form1");
  form.SetTag(42);
  Classes::WriteComponentFile(form, path);
}
void SaveList(const std::string& path) {
  Classes::TStringList list;
  for (int i = 0; i < 2000; ++i) list.Add("line " + std::to_string(i));
  list.SaveToFile(path);
}

class EveryFailingCall : public testing::TestWithParam<TSaver> {};

TEST_P(EveryFailingCall, LeavesOldOrNewContentAndNothingElse) {
  const TSaver& saver = GetParam();
  TScratchDir dir;
  WriteBytes(dir.File("neighbour.ini"), "[other]\r\nkept=1\r\n");
  const std::string path = dir.File("target.ini");
  const std::optional<std::string> oldBytes = saver.OldContent();
  auto restore = [&] {
    std::filesystem::remove(path);
    if (oldBytes) WriteBytes(path, *oldBytes);
  };
  const std::vector<std::string> entriesWithFile{"neighbour.ini", "target.ini"}, entriesWithout{"neighbour.ini"};

  // A save without faults, to learn its calls and the new content.
  Translated();  // its own reading is no part of a save
  restore();
  TNumberingOps counting(0, saver.MaxTransfer);
  {
    Fileio::TFileSystemOpsScope scope(counting);
    saver.Save(path);
  }
  const std::string newBytes = ReadBytes(path);
  ASSERT_NE(std::optional<std::string>(newBytes), oldBytes) << "the save must change the file";
  const std::vector<TPoint>& calls = counting.Calls;
  ASSERT_THAT(calls, testing::Contains(TPoint::Write));
  ASSERT_THAT(calls, testing::Contains(TPoint::FolderFsync));
  if (saver.MaxTransfer) {
    ASSERT_GE(std::count(calls.begin(), calls.end(), TPoint::Write), 4);
  }

  std::size_t lost = 0, leftovers = 0;
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    const TPoint point = calls[n - 1];
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls.size()) + ": " + PointName(point));
    restore();
    const std::size_t descriptors = OpenDescriptors();
    TNumberingOps ops(n, saver.MaxTransfer);
    std::optional<std::string> error;
    bool openError = false;
    {
      Fileio::TFileSystemOpsScope scope(ops);
      try {
        saver.Save(path);
      } catch (const Classes::EFCreateError& e) {
        error = e.Message().str();
      } catch (const Classes::EFOpenError& e) {
        error = e.Message().str();
        openError = true;
      }
    }
    ASSERT_GE(ops.Calls.size(), n);
    EXPECT_TRUE(std::equal(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n), ops.Calls.begin()))
        << "the save made other calls up to the failing one";

    const bool afterRename = point == TPoint::FolderOpen || point == TPoint::FolderFsync;
    const bool harmless = point == TPoint::ReadClose;
    const bool readPhase = point == TPoint::ReadOpen || point == TPoint::Read;
    std::optional<std::string> now;
    if (std::filesystem::exists(path)) now = ReadBytes(path);
    if (harmless) {
      EXPECT_FALSE(error) << *error;
      EXPECT_EQ(now, std::optional<std::string>(newBytes));
    } else {
      EXPECT_TRUE(error) << "the failure went unreported";
      if (error) {
        EXPECT_EQ(openError, readPhase) << *error;
        EXPECT_THAT(*error, HasSubstr(path));
        EXPECT_THAT(*error, HasSubstr(Sysutils::SysErrorMessage(ops.FailedErrno).str()));
      }
      const std::optional<std::string> expected = afterRename ? std::optional<std::string>(newBytes) : oldBytes;
      EXPECT_EQ(now, expected) << "the file holds neither the old nor the new content as it should";
      lost += now != expected;
    }
    const std::vector<std::string> entries = dir.Entries();
    EXPECT_EQ(entries, now ? entriesWithFile : entriesWithout) << "a temporary file was left";
    leftovers += entries.size() - (now ? 2 : 1);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  }
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(leftovers, 0u);
  RecordProperty("failure_points", std::to_string(calls.size()));
  std::cout << "[ figures  ] " << saver.Name << ": " << calls.size() << " of " << calls.size()
            << " calls failed in turn, " << lost << " with data lost, " << leftovers << " files left over\n";
}

INSTANTIATE_TEST_SUITE_P(SaveFaults, EveryFailingCall,
                         testing::Values(TSaver{"ComponentOverGermanFile", 0, &GermanFile, &SaveComponent},
                                         TSaver{"ComponentOverGermanFileShortWrites", 4096, &GermanFile,
                                                &SaveComponent},
                                         TSaver{"ComponentNewFile", 0, &NoFile, &SaveComponent},
                                         TSaver{"ComponentNewFileShortWrites", 1024, &NoFile, &SaveComponent},
                                         TSaver{"FormFile", 0, &SmallForm, &SaveForm},
                                         TSaver{"StringListShortWrites", 2048, &GermanFile, &SaveList}),
                         [](const testing::TestParamInfo<TSaver>& param) { return std::string(param.param.Name); });

}  // namespace
