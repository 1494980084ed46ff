// File access for the RTL stand-in: reading a whole file and saving a whole file as safely as the
// file system allows, through a replaceable set of system calls so that tests can make any one of
// them fail.
#pragma once

#include "Classes.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace Fileio {

// The system calls the file layer makes. Each behaves like the POSIX call it names: it returns -1
// (or a negative count) and sets errno on failure. The default implementation makes the real
// calls; a test derives from it and fails a chosen call.
class TFileSystemOps {
 public:
  virtual ~TFileSystemOps() = default;
  // openat: `path` relative to the folder `dirFd` (AT_FDCWD: the working directory), so that a
  // temporary file's name fits wherever the file's own name fits.
  virtual int Open(int dirFd, const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
  // writev: the pieces one after another, as one write; like write, it may write fewer bytes.
  virtual ssize_t WriteV(int fd, const struct iovec* pieces, int count);
  // fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length): the blocks for the first `length` bytes,
  // reserved without changing the file's size or content.
  virtual int Reserve(int fd, off_t length);
  // ftruncate.
  virtual int Truncate(int fd, off_t length);
  // fsync of a file's descriptor.
  virtual int Fsync(int fd);
  // fsync of a folder's descriptor (the one that makes a rename durable).
  virtual int FsyncDir(int dirFd);
  // syncfs of the file system holding `fd`'s file: what makes a rename durable when its folder
  // cannot be opened.
  virtual int SyncFileSystem(int fd);
  virtual int Close(int fd);
  // renameat, both names relative to the folder `dirFd`.
  virtual int Rename(int dirFd, const char* from, const char* to);
  // fchown and fsetxattr, with which a replacement takes on the identity of the file it replaces.
  virtual int SetOwner(int fd, uid_t owner, gid_t group);
  virtual int SetXattr(int fd, const char* name, const void* value, std::size_t size);
  // flock(fd, operation): the lock that serialises the saves of one file (TSaveLock).
  virtual int Lock(int fd, int operation);
  // fcntl(fd, F_DUPFD_CLOEXEC, 0): a save writes the file through a copy of its lock's descriptor.
  virtual int Duplicate(int fd);
  // pthread_sigmask, returning -1 and setting errno on failure: a save defers SIGINT, SIGTERM and
  // SIGHUP while it writes.
  virtual int SignalMask(int how, const sigset_t* set, sigset_t* old);
};

// The implementation making the real calls.
TFileSystemOps& DefaultFileSystemOps() noexcept;
// The implementation the file layer uses now: the last one set, or the default.
TFileSystemOps& CurrentFileSystemOps() noexcept;
// Makes `ops` the current implementation; nullptr restores the default. `ops` must outlive its use.
void SetFileSystemOps(TFileSystemOps* ops) noexcept;

// Sets an implementation for its lifetime, then restores the one current before.
class TFileSystemOpsScope {
 public:
  explicit TFileSystemOpsScope(TFileSystemOps& ops) noexcept;
  ~TFileSystemOpsScope();
  TFileSystemOpsScope(const TFileSystemOpsScope&) = delete;
  TFileSystemOpsScope& operator=(const TFileSystemOpsScope&) = delete;

 private:
  TFileSystemOps* FPrevious;
};

// `Cannot open file "<path>": <OS reason for errorCode>`, the message of EFOpenError here.
System::AnsiString OpenErrorMessage(const System::AnsiString& path, int errorCode);

// The bytes of the file at `path` (symbolic links followed), or std::nullopt when nothing is
// there (ENOENT). Throws Classes::EFOpenError naming the path and the OS reason for any other
// failure: a directory (EISDIR), a path through a file (ENOTDIR), no permission, a read error.
std::optional<System::AnsiString> ReadWholeFile(const System::AnsiString& path);

// As ReadWholeFile, but std::nullopt whenever the path names no file: nothing there, a folder, a
// path through a file, a name too long for the file system, a loop of symbolic links. Only a
// file that exists and cannot be read throws Classes::EFOpenError.
std::optional<System::AnsiString> ReadFileIfPresent(const System::AnsiString& path);

// How a save went.
enum class TSaveWay {
  Created,   // there was no file: a new one was made
  Replaced,  // a new file took the old one's name, mode, owner, group and extended attributes
  InPlace,   // the old file itself was overwritten
};

struct TSaveReport {
  TSaveWay Way = TSaveWay::Created;
  // Replaced only: how many other names (hard links) the old file had. They still name the old
  // file, with the old content; only the saved name holds the new one.
  std::uint64_t OtherLinks = 0;
  std::string Path;  // as the caller gave it
};

// What a save that split a file from its other names tells its user, one line without its end:
// `"<path>" is now a file of its own: its N other name(s) (hard link) keep(s) the old content`;
// empty for every other save.
std::string OtherLinksNote(const TSaveReport& report);

// Serialises the read-modify-write saves of one file among processes and threads: held from
// before the file is read until after it is replaced, a second save of the same file waits and
// then reads what the first wrote. It is an advisory lock (flock) that the kernel drops with the
// process, so a killed save leaves no stale lock. What is locked is the file itself (the end of
// its chain of symbolic links), checked after locking to be still the file the name holds (a
// save that replaced it meanwhile sends the waiter on to the new file); where there is no file
// yet, its folder. A folder the caller may write but not read cannot be locked: a file created
// there is not serialised. Every WriteWholeFile takes this lock unless this thread holds it for
// the same file already, so a plain replacement waits for a running read-modify-write too. The
// lock keeps the file open, for reading and writing where the caller may: ReadWholeFile and
// WriteWholeFile of the file under it use that descriptor rather than opening the file again.
//
// Throws Classes::EFCreateError naming the path, and writes nothing: when another save has held
// the lock for longer than SaveLockWait() ("another save of it has held its lock for N ms"),
// when the lock cannot be taken (its open or flock failing, with the OS reason), and for
// anything at the path that is not a regular file (a device, a FIFO: refused before it is read).
class TSaveLock {
 public:
  explicit TSaveLock(const System::AnsiString& path);
  ~TSaveLock();
  TSaveLock(const TSaveLock&) = delete;
  TSaveLock& operator=(const TSaveLock&) = delete;

  static bool Held(dev_t device, ino_t inode) noexcept;  // by a lock of this thread
  // The lock of this thread on that file, or nullptr.
  static const TSaveLock* Find(dev_t device, ino_t inode) noexcept;

  // The locked file's descriptor (its position is anyone's), opened for reading and writing where
  // the caller may, else for one of them (O_ACCMODE of Access()); -1 for a lock on a folder.
  // Reading and saving the file under the lock use it instead of opening the file again.
  int FileFd() const noexcept { return FIsFile ? FFd : -1; }
  int Access() const noexcept { return FAccess; }

 private:
  int FFd = -1;  // -1: nothing of ours locked (an enclosing lock covers it, or none is possible)
  bool FIsFile = false;
  int FAccess = O_RDONLY;
  dev_t FDevice = 0;
  ino_t FInode = 0;
  TSaveLock* FOuter = nullptr;
};

// How long a save waits for another save's lock before it gives up; 10 s unless set. Sets the
// wait for the whole process and returns the one before.
std::chrono::milliseconds SetSaveLockWait(std::chrono::milliseconds wait) noexcept;
std::chrono::milliseconds SaveLockWait() noexcept;

// Makes the file at `path` hold exactly `bytes`; the file at the end of a chain of symbolic links
// is the one written (the links stay), and a dangling link makes the file it names.
//
// Nothing is written unless the caller could write the file in place: an existing file that the
// caller may not open for writing (its mode, its ACL, a read-only file system) is refused before
// anything is created, as is anything there that is not a regular file (a rename would put a
// plain file in place of a device or a pipe). Then it takes one of three ways:
//   - Created, where there is no file: the bytes go to a temporary file in the same folder (a
//     short name, ".<at most 16 bytes of the name>.XXXXXX", so that it fits wherever the name
//     fits), which is written, fsync'ed and renamed to the name; the folder is fsync'ed. The file
//     gets 0666 less the umask (or the folder's default ACL). At any moment, a crash included,
//     the name is absent or holds all of `bytes`.
//   - Replaced, where the caller may create and rename files in the folder and the temporary file
//     can be given the old file's owner, group, mode and every extended attribute (which carry
//     its ACL): as Created, the temporary file taking on all of these before its first byte. At
//     any moment the file holds either its old or its new content. An old file with other hard
//     links is split from them; the report says so.
//   - InPlace, where the folder does not let the caller create or rename files (a read-only
//     folder, another user's file in a sticky folder) or the temporary file cannot take on the
//     old file's identity (another owner, an attribute the caller may not set): the old file is
//     overwritten as the host's own save does, keeping its identity and its links. Its old
//     content is read first; the space for the new content is reserved (fallocate) so that a
//     full disk is found before the first byte is overwritten (where the file system cannot
//     reserve, it goes on without); then the bytes are written from the start, the file is
//     truncated to their length and fsync'ed. A crash during those steps can leave a mix.
//
// A rename refused with EBUSY (the name is a mount point: a file bind-mounted over it, as
// containers mount one file) makes a Replaced save go InPlace instead. The set-user-ID and
// set-group-ID bits, which the kernel clears when a process without CAP_FSETID writes, are set
// again after the last write (InPlace: where the caller owns the file). SIGINT, SIGTERM and
// SIGHUP are held back on this thread from the first file made or byte written to the end
// (write-back included) and acted on once the save is over, so only SIGKILL or a crash can stop
// a save midway (other threads of the process must block them too).
//
// Throws Classes::EFCreateError naming the path (and the link target, when different), the step
// and the OS reason, and saying what the file holds:
//   - any failure before the rename (Created, Replaced) or before the first byte is overwritten
//     (InPlace) leaves the old file, or its absence, untouched and no temporary file behind; the
//     message ends "the file was not changed" ("no file was made");
//   - a failure after the first byte is overwritten (a write, the truncation or the fsync of
//     InPlace) writes the old content back, truncates and fsyncs; the message ends "the old
//     content was written back", or, if that fails too (or the file could not be read), says
//     that the file holds neither its old nor its new content;
//   - after the rename, the folder's fsync failing (or, where the folder cannot be opened, the
//     file system's sync) leaves the new content in place, but not known to survive a crash; the
//     message says so. EINVAL there (a file system that cannot sync folders) counts as success.
// A folder that cannot be opened for its sync (one the caller may write but not read) is no
// failure: syncing its file system (syncfs) makes the rename durable instead. A failing close
// after the data's fsync loses nothing and is not reported either.
TSaveReport WriteWholeFile(const System::AnsiString& path, std::string_view bytes);
// The same with the bytes in pieces, one after another, which it writes without joining them.
TSaveReport WriteWholeFile(const System::AnsiString& path, std::span<const std::string_view> pieces);

// Collects the report of every WriteWholeFile on this thread while it lives, for a caller whose
// save runs inside another operation (TLumaroPrintSys3::SaveToFile, TMemIniFile::UpdateFile).
// Watches nest; only the innermost one collects.
class TSaveWatch {
 public:
  TSaveWatch() noexcept;
  ~TSaveWatch();
  TSaveWatch(const TSaveWatch&) = delete;
  TSaveWatch& operator=(const TSaveWatch&) = delete;

  const std::vector<TSaveReport>& Reports() const noexcept { return FReports; }

 private:
  friend TSaveReport WriteWholeFile(const System::AnsiString& path, std::span<const std::string_view> pieces);
  TSaveWatch* FOuter;
  std::vector<TSaveReport> FReports;
};

}  // namespace Fileio
