// Every system call a save makes, failed in turn (call 1 of N, then 2 of N, ... N of N), through
// the file layer's seam (Fileio::TFileSystemOps), both ways a save over a file can go: by a new
// file renamed over the old one, and in place (the folder refusing new files, as a read-only
// folder does for an ordinary user). Each time the outcome is the one FileIO.h documents for that
// point:
//   - reading the document fails: EFOpenError, the file untouched;
//   - a failure before the rename, or in place before a byte is overwritten (the lock against
//     other saves and holding back signals included): EFCreateError saying the file was not
//     changed, and it holds its old content byte for byte (or is still absent);
//   - in place after a byte was overwritten: EFCreateError saying the old content was written
//     back, and it holds its old content byte for byte;
//   - the folder's (or file system's) sync after the rename: EFCreateError saying the new content
//     is in place but not known to be durable, and it holds exactly the new content;
//   - a close after the data is synced, the folder that cannot be opened (the file system is
//     synced instead), the copy of the lock's descriptor that cannot be made (the file is opened
//     instead), the lock's close, restoring the signal mask: no error, the new content;
//   - each error names the path and gives the OS reason; no temporary file and no descriptor is left.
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
enum class TPoint {
  LockOpen,
  Lock,
  LockClose,
  DeferSignals,
  RestoreSignals,
  ReadOpen,
  Read,
  ReadClose,
  TargetOpen,
  TargetCopy,
  OldRead,
  TargetClose,
  TempOpen,
  SetOwner,
  SetXattr,
  Write,
  Fsync,
  TempClose,
  Rename,
  FolderOpen,
  FolderFsync,
  SyncFs,
  Reserve,
  InPlaceWrite,
  Truncate,
  InPlaceFsync,
};

const char* PointName(TPoint p) {
  switch (p) {
    case TPoint::LockOpen:
      return "open of what is locked";
    case TPoint::Lock:
      return "lock";
    case TPoint::LockClose:
      return "close of what is locked";
    case TPoint::DeferSignals:
      return "holding back signals";
    case TPoint::RestoreSignals:
      return "restoring signals";
    case TPoint::ReadOpen:
      return "open for reading";
    case TPoint::Read:
      return "read";
    case TPoint::ReadClose:
      return "close after reading";
    case TPoint::TargetOpen:
      return "open of the file for writing";
    case TPoint::TargetCopy:
      return "copy of the lock's descriptor for writing";
    case TPoint::OldRead:
      return "read of the old content";
    case TPoint::TargetClose:
      return "close of the file";
    case TPoint::TempOpen:
      return "open of the temporary file";
    case TPoint::SetOwner:
      return "owner of the temporary file";
    case TPoint::SetXattr:
      return "attribute of the temporary file";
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
    case TPoint::SyncFs:
      return "file system sync";
    case TPoint::Reserve:
      return "reserve";
    case TPoint::InPlaceWrite:
      return "write in place";
    case TPoint::Truncate:
      return "truncate";
    case TPoint::InPlaceFsync:
      return "fsync in place";
  }
  return "?";
}

enum class TFd { Reading, Target, Temp, Lock };

// Numbers every call of the file layer and fails the one numbered FailAt (1-based; 0: none) with
// the errno a real failure there would give. With DenyCreate every creating open fails with
// EACCES, as in a folder the caller may not write; those opens are no failure points.
class TNumberingOps : public Fileio::TFileSystemOps {
 public:
  TNumberingOps(std::size_t failAt, std::size_t maxTransfer, bool denyCreate)
      : FFailAt(failAt), FMaxTransfer(maxTransfer), FDenyCreate(denyCreate) {}

  std::vector<TPoint> Calls;
  int FailedErrno = 0;

  int Open(int dirFd, const char* path, int flags, mode_t mode) override {
    if (FDenyCreate && (flags & O_CREAT)) {
      errno = EACCES;
      return -1;
    }
    const TPoint p = (flags & O_NOFOLLOW)              ? TPoint::LockOpen
                     : (flags & O_DIRECTORY)           ? TPoint::FolderOpen
                     : (flags & O_CREAT)               ? TPoint::TempOpen
                     : (flags & O_ACCMODE) != O_RDONLY ? TPoint::TargetOpen
                                                       : TPoint::ReadOpen;
    if (Fail(p, p == TPoint::TargetOpen ? EROFS
                : p == TPoint::TempOpen ? EDQUOT
                : p == TPoint::LockOpen ? EMFILE
                                        : EACCES))
      return -1;
    const int fd = TFileSystemOps::Open(dirFd, path, flags, mode);
    if (fd >= 0)
      FKind[fd] = p == TPoint::TempOpen     ? TFd::Temp
                  : p == TPoint::TargetOpen ? TFd::Target
                  : p == TPoint::LockOpen   ? TFd::Lock
                                            : TFd::Reading;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (Fail(FKind[fd] == TFd::Target ? TPoint::OldRead : TPoint::Read, EIO)) return -1;
    return TFileSystemOps::Read(fd, buffer, Capped(count));
  }
  // A gather write as a write of its first piece, which it may be: each write goes through Write.
  ssize_t WriteV(int fd, const struct iovec* pieces, int count) override {
    return count > 0 ? Write(fd, pieces[0].iov_base, pieces[0].iov_len) : 0;
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (Fail(FKind[fd] == TFd::Target ? TPoint::InPlaceWrite : TPoint::Write, ENOSPC)) return -1;
    return TFileSystemOps::Write(fd, buffer, Capped(count));
  }
  int Reserve(int fd, off_t length) override {
    if (Fail(TPoint::Reserve, ENOSPC)) return -1;
    return TFileSystemOps::Reserve(fd, length);
  }
  int Truncate(int fd, off_t length) override {
    if (Fail(TPoint::Truncate, EIO)) return -1;
    return TFileSystemOps::Truncate(fd, length);
  }
  int Fsync(int fd) override {
    if (Fail(FKind[fd] == TFd::Target ? TPoint::InPlaceFsync : TPoint::Fsync, EIO)) return -1;
    return TFileSystemOps::Fsync(fd);
  }
  int FsyncDir(int fd) override {
    if (Fail(TPoint::FolderFsync, EIO)) return -1;
    return TFileSystemOps::FsyncDir(fd);
  }
  int SyncFileSystem(int fd) override {
    if (Fail(TPoint::SyncFs, EIO)) return -1;
    return TFileSystemOps::SyncFileSystem(fd);
  }
  int Close(int fd) override {
    const TFd kind = FKind[fd];
    const TPoint p = kind == TFd::Reading  ? TPoint::ReadClose
                     : kind == TFd::Target ? TPoint::TargetClose
                     : kind == TFd::Lock   ? TPoint::LockClose
                                           : TPoint::TempClose;
    FKind.erase(fd);
    if (Fail(p, EIO)) {
      ::close(fd);  // as on Linux: the descriptor is gone even when close reports an error
      errno = EIO;
      return -1;
    }
    return TFileSystemOps::Close(fd);
  }
  int Rename(int dirFd, const char* from, const char* to) override {
    if (Fail(TPoint::Rename, EXDEV)) return -1;
    return TFileSystemOps::Rename(dirFd, from, to);
  }
  int SetOwner(int fd, uid_t owner, gid_t group) override {
    if (Fail(TPoint::SetOwner, EPERM)) return -1;
    return TFileSystemOps::SetOwner(fd, owner, group);
  }
  int SetXattr(int fd, const char* name, const void* value, std::size_t size) override {
    if (Fail(TPoint::SetXattr, EPERM)) return -1;
    return TFileSystemOps::SetXattr(fd, name, value, size);
  }
  int Lock(int fd, int operation) override {
    if (Fail(TPoint::Lock, ENOLCK)) return -1;
    return TFileSystemOps::Lock(fd, operation);
  }
  int Duplicate(int fd) override {
    if (Fail(TPoint::TargetCopy, EMFILE)) return -1;
    const int copy = TFileSystemOps::Duplicate(fd);
    if (copy >= 0) FKind[copy] = TFd::Target;
    return copy;
  }
  int SignalMask(int how, const sigset_t* set, sigset_t* old) override {
    if (Fail(how == SIG_BLOCK ? TPoint::DeferSignals : TPoint::RestoreSignals, EINVAL)) return -1;
    return TFileSystemOps::SignalMask(how, set, old);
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
  bool FDenyCreate;
  std::map<int, TFd> FKind;
};

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// What a save failed at `point` must end in.
enum class TOutcome { OpenError, Unchanged, WrittenBack, NewNotDurable, Saved };

// `before`: the calls made before the failing one.
TOutcome Expected(TPoint point, const std::vector<TPoint>& before) {
  switch (point) {
    case TPoint::ReadOpen:
    case TPoint::Read:
      return TOutcome::OpenError;
    case TPoint::LockClose:
    case TPoint::RestoreSignals:
    case TPoint::ReadClose:
    case TPoint::TargetClose:
    case TPoint::TempClose:
    case TPoint::FolderOpen:
    case TPoint::TargetCopy:  // the file is opened for writing instead
    case TPoint::SetOwner:    // the temporary file cannot stand in for the old one: in place instead
    case TPoint::SetXattr:
      return TOutcome::Saved;
    case TPoint::FolderFsync:
    case TPoint::SyncFs:
      return TOutcome::NewNotDurable;
    case TPoint::InPlaceWrite:
    case TPoint::Truncate:
    case TPoint::InPlaceFsync:
      return std::count(before.begin(), before.end(), TPoint::InPlaceWrite) ? TOutcome::WrittenBack
                                                                            : TOutcome::Unchanged;
    default:
      return TOutcome::Unchanged;
  }
}

const char* StatePhrase(TOutcome o, bool fileBefore) {
  switch (o) {
    case TOutcome::Unchanged:
      return fileBefore ? "the file was not changed" : "no file was made";
    case TOutcome::WrittenBack:
      return "the old content was written back";
    case TOutcome::NewNotDurable:
      return "the new content is in place but not known to be durable";
    default:
      return "";
  }
}

// One way of saving a file and the state the folder holds before it.
struct TSaver {
  const char* Name;
  std::size_t MaxTransfer;                     // 0: whole writes; else short writes of this size
  bool InPlace;                                // the folder refuses new files
  std::optional<std::string> (*OldContent)();  // nullopt: the file does not exist yet
  std::function<void(const std::string& path)> Save;
};

void PrintTo(const TSaver& s, std::ostream* os) { *os << s.Name; }

std::optional<std::string> GermanFile() { return ReadBytes(Reliability::GermanTranslationPath()); }
std::optional<std::string> NoFile() { return std::nullopt; }
std::optional<std::string> SmallForm() { return std::string("object Old: TComponent\n  Tag = 1\nend\n"); }
// Longer than what the list saves, so that the save in place must cut the file.
std::optional<std::string> LongText() { return std::string(30000, 'x'); }

void SaveComponent(const std::string& path) { Reliability::TranslatedComponent().SaveToFile(path); }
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

TEST_P(EveryFailingCall, EndsAsDocumentedForItsPoint) {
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

  // A save without faults, to learn its calls, its way and the new content.
  Reliability::TranslatedComponent();  // its own reading is no part of a save
  restore();
  TNumberingOps counting(0, saver.MaxTransfer, saver.InPlace);
  {
    Fileio::TSaveWatch watch;
    Fileio::TFileSystemOpsScope scope(counting);
    saver.Save(path);
    ASSERT_EQ(watch.Reports().size(), 1u);
    const Fileio::TSaveWay way = watch.Reports()[0].Way;
    EXPECT_EQ(way, saver.InPlace ? Fileio::TSaveWay::InPlace
                   : oldBytes    ? Fileio::TSaveWay::Replaced
                                 : Fileio::TSaveWay::Created);
  }
  const std::string newBytes = ReadBytes(path);
  ASSERT_NE(std::optional<std::string>(newBytes), oldBytes) << "the save must change the file";
  const std::vector<TPoint>& calls = counting.Calls;
  const TPoint sync = saver.InPlace ? TPoint::InPlaceFsync : TPoint::FolderFsync;
  ASSERT_THAT(calls, testing::Contains(saver.InPlace ? TPoint::InPlaceWrite : TPoint::Write));
  ASSERT_THAT(calls, testing::Contains(sync));
  if (saver.InPlace) {
    ASSERT_THAT(calls, testing::Contains(TPoint::Reserve));
    ASSERT_THAT(calls, testing::Contains(TPoint::Truncate));
    EXPECT_THAT(calls, testing::Not(testing::Contains(TPoint::Write)));
  }
  if (saver.MaxTransfer) {
    ASSERT_GE(std::count(calls.begin(), calls.end(), saver.InPlace ? TPoint::InPlaceWrite : TPoint::Write), 4);
  }

  std::size_t lost = 0, leftovers = 0;
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    const TPoint point = calls[n - 1];
    SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls.size()) + ": " + PointName(point));
    restore();
    const std::size_t descriptors = OpenDescriptors();
    TNumberingOps ops(n, saver.MaxTransfer, saver.InPlace);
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

    const TOutcome outcome =
        Expected(point, std::vector<TPoint>(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(n - 1)));
    std::optional<std::string> now;
    if (std::filesystem::exists(path)) now = ReadBytes(path);
    const std::optional<std::string> expected = outcome == TOutcome::Saved || outcome == TOutcome::NewNotDurable
                                                    ? std::optional<std::string>(newBytes)
                                                    : oldBytes;
    if (outcome == TOutcome::Saved) {
      EXPECT_FALSE(error) << *error;
    } else {
      EXPECT_TRUE(error) << "the failure went unreported";
      if (error) {
        EXPECT_EQ(openError, outcome == TOutcome::OpenError) << *error;
        EXPECT_THAT(*error, HasSubstr(path));
        EXPECT_THAT(*error, HasSubstr(Sysutils::SysErrorMessage(ops.FailedErrno).str()));
        EXPECT_THAT(*error, HasSubstr(StatePhrase(outcome, oldBytes.has_value())));
      }
    }
    EXPECT_EQ(now, expected) << "the file holds neither the old nor the new content as it should";
    lost += now != expected;
    const std::vector<std::string> entries = dir.Entries();
    EXPECT_EQ(entries, now ? entriesWithFile : entriesWithout) << "a temporary file was left";
    leftovers += entries.size() - (now ? 2 : 1);
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor was left open";
  }
  EXPECT_EQ(lost, 0u);
  EXPECT_EQ(leftovers, 0u);
  std::cout << "[ figures  ] " << saver.Name << ": " << calls.size() << " of " << calls.size()
            << " calls failed in turn, " << lost << " with data lost, " << leftovers << " files left over\n";
}

INSTANTIATE_TEST_SUITE_P(
    SaveFaults, EveryFailingCall,
    testing::Values(TSaver{"ComponentOverGermanFile", 0, false, &GermanFile, &SaveComponent},
                    TSaver{"ComponentOverGermanFileShortWrites", 4096, false, &GermanFile, &SaveComponent},
                    TSaver{"ComponentNewFile", 0, false, &NoFile, &SaveComponent},
                    TSaver{"ComponentNewFileShortWrites", 1024, false, &NoFile, &SaveComponent},
                    TSaver{"FormFile", 0, false, &SmallForm, &SaveForm},
                    TSaver{"StringListShortWrites", 2048, false, &GermanFile, &SaveList},
                    TSaver{"ComponentInPlace", 0, true, &GermanFile, &SaveComponent},
                    TSaver{"ComponentInPlaceShortWrites", 4096, true, &GermanFile, &SaveComponent},
                    TSaver{"FormFileInPlace", 0, true, &SmallForm, &SaveForm},
                    TSaver{"StringListInPlaceShorterShortWrites", 2048, true, &LongText, &SaveList}),
    [](const testing::TestParamInfo<TSaver>& param) { return std::string(param.param.Name); });

}  // namespace
