#include "FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace Fileio {

using System::AnsiString;

int TFileSystemOps::Open(int dirFd, const char* path, int flags, mode_t mode) {
  return ::openat(dirFd, path, flags, mode);
}
ssize_t TFileSystemOps::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t TFileSystemOps::Write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
ssize_t TFileSystemOps::WriteV(int fd, const struct iovec* pieces, int count) { return ::writev(fd, pieces, count); }
int TFileSystemOps::Reserve(int fd, off_t length) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); }
int TFileSystemOps::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
int TFileSystemOps::Fsync(int fd) { return ::fsync(fd); }
int TFileSystemOps::FsyncDir(int dirFd) { return ::fsync(dirFd); }
int TFileSystemOps::SyncFileSystem(int fd) { return ::syncfs(fd); }
int TFileSystemOps::Close(int fd) { return ::close(fd); }
int TFileSystemOps::Rename(int dirFd, const char* from, const char* to) { return ::renameat(dirFd, from, dirFd, to); }
int TFileSystemOps::SetOwner(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int TFileSystemOps::SetXattr(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}
int TFileSystemOps::Lock(int fd, int operation) { return ::flock(fd, operation); }
int TFileSystemOps::Duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
int TFileSystemOps::SignalMask(int how, const sigset_t* set, sigset_t* old) {
  const int err = ::pthread_sigmask(how, set, old);
  if (err == 0) return 0;
  errno = err;
  return -1;
}

namespace {

std::atomic<TFileSystemOps*> GCurrentOps{nullptr};
thread_local TSaveWatch* GWatch = nullptr;
thread_local TSaveLock* GLocks = nullptr;  // the innermost lock this thread holds
std::atomic<std::chrono::milliseconds::rep> GLockWaitMs{10000};

// Runs `call` again for as long as it fails with EINTR.
template <class F>
auto Retrying(F call) {
  decltype(call()) rc;
  do rc = call();
  while (rc < 0 && errno == EINTR);
  return rc;
}

using Sysutils::Quoted;

AnsiString NotRegularMessage(const AnsiString& path) {
  return AnsiString("Cannot open file " + Quoted(path) + ": it is not a regular file (a device, a pipe or a socket)");
}

std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads from `fd` to its end into `out`, starting with room for `expected` bytes; 0 or the errno.
int ReadAll(TFileSystemOps& ops, int fd, std::size_t expected, std::string& out) {
  // One byte more than expected, so a file read whole ends in a zero-length read, not a regrowth.
  out.assign(expected + 1, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == out.size()) out.resize(out.size() * 2);
    const ssize_t n = ops.Read(fd, out.data() + length, out.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  out.resize(length);
  return 0;
}

// Writes all of `bytes` at `fd`'s position, resuming short and interrupted writes; 0 or the errno.
// `done` counts the bytes written, also when it fails.
int WriteAll(TFileSystemOps& ops, int fd, std::string_view bytes, std::size_t& done) {
  for (done = 0; done < bytes.size();) {
    const ssize_t n = ops.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // no progress and no reason: give up
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// WriteAll of the pieces one after another, as few writes as the kernel allows (writev takes at
// most IOV_MAX pieces at a time); a single piece is a plain write.
int WriteAll(TFileSystemOps& ops, int fd, std::span<const std::string_view> pieces, std::size_t& done) {
  if (pieces.size() == 1) return WriteAll(ops, fd, pieces[0], done);
  done = 0;
  constexpr std::size_t MaxPieces = 1024;  // IOV_MAX on Linux
  struct iovec iov[MaxPieces];
  std::size_t next = 0, skip = 0;  // the first piece not yet written whole, and its bytes written
  while (next < pieces.size()) {
    std::size_t count = 0;
    for (std::size_t k = next; k < pieces.size() && count < MaxPieces; ++k, ++count) {
      const std::size_t from = k == next ? skip : 0;
      iov[count] = {const_cast<char*>(pieces[k].data()) + from, pieces[k].size() - from};
    }
    const ssize_t n = ops.WriteV(fd, iov, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    auto left = static_cast<std::size_t>(n);
    if (left == 0 && iov[0].iov_len > 0) return EIO;  // no progress and no reason: give up
    done += left;
    while (next < pieces.size() && left >= pieces[next].size() - skip) {
      left -= pieces[next].size() - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
  return 0;
}

std::optional<AnsiString> ReadFile(const AnsiString& path, bool anyAbsence) {
  TFileSystemOps& ops = CurrentFileSystemOps();
  // Looked at before it is opened: opening a device or a FIFO can block or act by itself.
  struct stat st {};
  const bool found = ::stat(path.c_str(), &st) == 0;
  if (found && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw Classes::EFOpenError(NotRegularMessage(path));
  // A file this thread has locked for its save is read through the lock's descriptor, from its
  // start: the same file, with no second open.
  if (const TSaveLock* lock = found && S_ISREG(st.st_mode) ? TSaveLock::Find(st.st_dev, st.st_ino) : nullptr;
      lock && lock->FileFd() >= 0 && lock->Access() != O_WRONLY) {
    std::string data;
    const int err = ::lseek(lock->FileFd(), 0, SEEK_SET) == 0
                        ? ReadAll(ops, lock->FileFd(), static_cast<std::size_t>(st.st_size), data)
                        : errno;
    if (err != 0) throw Classes::EFOpenError(OpenErrorMessage(path, err));
    return AnsiString(std::move(data));
  }
  const int fd =
      Retrying([&] { return ops.Open(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0); });
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || (anyAbsence && (err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP))) return std::nullopt;
    throw Classes::EFOpenError(OpenErrorMessage(path, err));
  }
  auto fail = [&](int err) {
    ops.Close(fd);
    throw Classes::EFOpenError(OpenErrorMessage(path, err));
  };
  if (::fstat(fd, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) {
    if (!anyAbsence) fail(EISDIR);
    ops.Close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {  // it changed since the stat
    ops.Close(fd);
    throw Classes::EFOpenError(NotRegularMessage(path));
  }
  std::string data;
  if (const int err = ReadAll(ops, fd, static_cast<std::size_t>(st.st_size), data)) fail(err);
  ops.Close(fd);  // read-only: a failing close loses nothing
  return AnsiString(std::move(data));
}

// The file a write to `path` lands in: `path` itself, or the end of its chain of symbolic links.
struct TTarget {
  std::string Path;
  bool Exists = false;
  struct stat Stat {};
};

// One save: what is written where, and how its errors read.
struct TSave {
  TFileSystemOps& Ops;
  const std::string& Path;                   // as the caller gave it
  std::span<const std::string_view> Pieces;  // the bytes, one piece after another
  std::size_t Size;
  TTarget Target;

  // Throws EFCreateError: `what` failed (err 0: no OS reason); `state` says what the file holds.
  [[noreturn]] void Fail(const std::string& what, int err, const std::string& state = {}) const {
    std::string msg = "Cannot write file " + Quoted(Path);
    if (Target.Path != Path) msg += " (link target " + Quoted(Target.Path) + ")";
    if (!what.empty()) msg += ": " + what;
    if (err != 0) msg += ": " + Sysutils::SysErrorMessage(err).str();
    if (!state.empty()) msg += "; " + state;
    throw Classes::EFCreateError(AnsiString(std::move(msg)));
  }
};

void ResolveTarget(TSave& s) {
  constexpr int MaxLinkHops = 40;  // the kernel's own limit before ELOOP
  TTarget& target = s.Target;
  target.Path = s.Path;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.Path.c_str(), &target.Stat) != 0) {
      if (errno == ENOENT) return;
      s.Fail("", errno);
    }
    if (!S_ISLNK(target.Stat.st_mode)) {
      target.Exists = true;
      return;
    }
    if (hops == MaxLinkHops) s.Fail("", ELOOP);
    std::string link(static_cast<std::size_t>(target.Stat.st_size > 0 ? target.Stat.st_size : 64), '\0');
    for (;;) {
      const ssize_t n = ::readlink(target.Path.c_str(), link.data(), link.size());
      if (n < 0) s.Fail("reading the link " + Quoted(target.Path), errno);
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link changed since lstat, or reports no size
    }
    target.Path = (!link.empty() && link[0] == '/') ? link : FolderPrefix(target.Path) + link;
  }
}

// What a failure before the save's first change leaves.
const char* UnchangedState(const TSave& s) { return s.Target.Exists ? "the file was not changed" : "no file was made"; }

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while it lives; those that came meanwhile
// are acted on when it ends.
class TDeferredSignals {
 public:
  explicit TDeferredSignals(const TSave& s) : FOps(s.Ops) {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&set, signal);
    if (FOps.SignalMask(SIG_BLOCK, &set, &FOld) != 0)
      s.Fail("holding back interrupts while it writes", errno, UnchangedState(s));
  }
  ~TDeferredSignals() { FOps.SignalMask(SIG_SETMASK, &FOld, nullptr); }  // nothing to lose if it fails
  TDeferredSignals(const TDeferredSignals&) = delete;
  TDeferredSignals& operator=(const TDeferredSignals&) = delete;

 private:
  TFileSystemOps& FOps;
  sigset_t FOld;
};

std::string RandomSuffix() {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
  std::string s(6, '\0');
  for (char& c : s) c = Alphabet[pick(engine)];
  return s;
}

// The names of `fd`'s extended attributes, each ending in NUL; 0 or the errno. A file system
// without them has none.
int ListXattrs(int fd, std::string& names) {
  names.clear();
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? 0 : errno;
    names.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: the list grew since; ask again
  }
}

template <class F>
void ForEachName(const std::string& names, F f) {
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    const std::size_t stop = end == std::string::npos ? names.size() : end;
    f(std::string(names, at, stop - at));
    at = stop + 1;
  }
}

// Gives the new file `tempFd` the owner, group, extended attributes and mode of the old file
// `oldFd`; 0, or the errno of the step that failed (the new file then cannot stand in for it).
int TakeOnIdentity(TFileSystemOps& ops, int oldFd, const struct stat& old, int tempFd) {
  struct stat now {};
  if (::fstat(tempFd, &now) != 0) return errno;
  // Owner first: it may clear set-id bits and file capabilities, which the steps after restore.
  if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ops.SetOwner(tempFd, old.st_uid, old.st_gid) != 0)
    return errno;
  std::string names;
  if (const int err = ListXattrs(oldFd, names)) return err;
  int err = 0;
  ForEachName(names, [&](const std::string& name) {
    if (err != 0) return;
    std::string value;
    for (;;) {
      const ssize_t size = ::fgetxattr(oldFd, name.c_str(), nullptr, 0);
      if (size < 0) {
        if (errno != ENODATA) err = errno;  // ENODATA: removed since the listing
        return;
      }
      value.resize(static_cast<std::size_t>(size));
      const ssize_t got = ::fgetxattr(oldFd, name.c_str(), value.data(), value.size());
      if (got >= 0) {
        value.resize(static_cast<std::size_t>(got));
        break;
      }
      if (errno != ERANGE) {
        err = errno;
        return;
      }
    }
    if (ops.SetXattr(tempFd, name.c_str(), value.data(), value.size()) != 0) err = errno;
  });
  if (err != 0) return err;
  // What the new file got from its folder (a default ACL) and the old one does not have.
  std::string inherited;
  if (const int listed = ListXattrs(tempFd, inherited)) return listed;
  ForEachName(inherited, [&](const std::string& name) {
    bool kept = false;
    ForEachName(names, [&](const std::string& oldName) { kept = kept || oldName == name; });
    if (err == 0 && !kept && ::fremovexattr(tempFd, name.c_str()) != 0) err = errno;
  });
  if (err != 0) return err;
  return ::fchmod(tempFd, old.st_mode & 07777) == 0 ? 0 : errno;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

const TSaveLock* TSaveLock::Find(dev_t device, ino_t inode) noexcept {
  for (const TSaveLock* l = GLocks; l; l = l->FOuter)
    if (l->FFd >= 0 && l->FDevice == device && l->FInode == inode) return l;
  return nullptr;
}

bool TSaveLock::Held(dev_t device, ino_t inode) noexcept { return Find(device, inode) != nullptr; }

TSaveLock::TSaveLock(const AnsiString& path) {
  TSave s{CurrentFileSystemOps(), path.str(), {}, 0, {}};
  const auto wait = SaveLockWait();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::microseconds(500);
  for (;;) {
    s.Target = {};
    ResolveTarget(s);
    const TTarget& target = s.Target;
    if (target.Path.empty()) s.Fail("", ENOENT);
    if (target.Exists && S_ISDIR(target.Stat.st_mode)) s.Fail("", EISDIR);
    if (target.Exists && !S_ISREG(target.Stat.st_mode))
      s.Fail("it is not a regular file", 0, "the file was not changed");
    // The file itself, or where there is none yet the folder it will be made in ("/." follows a
    // folder that is a link; O_NOFOLLOW: the file's chain of links is resolved already).
    const std::string lockPath = target.Exists ? target.Path : FolderOf(target.Path) + "/.";
    struct stat seen {};
    if (target.Exists ? Held(target.Stat.st_dev, target.Stat.st_ino)  // no link: its lstat is its stat
                      : ::stat(lockPath.c_str(), &seen) == 0 && Held(seen.st_dev, seen.st_ino))
      return;
    const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (target.Exists ? 0 : O_DIRECTORY);
    // A file for reading and writing where we may (the save then needs no open of its own), else
    // for reading, else (a file we may write but not read) for writing.
    int access = target.Exists ? O_RDWR : O_RDONLY;
    int fd = Retrying([&] { return s.Ops.Open(AT_FDCWD, lockPath.c_str(), access | flags, 0); });
    if (fd < 0 && access == O_RDWR && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
      fd = Retrying([&] { return s.Ops.Open(AT_FDCWD, lockPath.c_str(), (access = O_RDONLY) | flags, 0); });
    if (fd < 0 && errno == EACCES && target.Exists)  // a file we may write but not read
      fd = Retrying([&] { return s.Ops.Open(AT_FDCWD, lockPath.c_str(), (access = O_WRONLY) | flags, 0); });
    if (fd < 0) {
      if (target.Exists && (errno == ENOENT || errno == ELOOP)) continue;   // it changed since it was resolved
      if (!target.Exists && (errno == ENOENT || errno == ENOTDIR)) return;  // no folder: the save says so
      // A folder we may not read (see FileIO.h); a file we may neither read nor write, which the
      // save refuses with its own reason.
      if (errno == EACCES || errno == EPERM) return;
      s.Fail("locking it against other saves", errno, UnchangedState(s));
    }
    while (s.Ops.Lock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      if (err == EINTR) continue;
      if (err != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
        s.Ops.Close(fd);
        if (err != EWOULDBLOCK) s.Fail("locking it against other saves", err, UnchangedState(s));
        s.Fail("another save of it has held its lock for " + std::to_string(wait.count()) + " ms", 0,
               UnchangedState(s));
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    // Locked; but a save that held the lock before may have replaced the file, or made it.
    struct stat locked {};
    const bool fine = ::fstat(fd, &locked) == 0 && ::stat(lockPath.c_str(), &seen) == 0 && SameFile(locked, seen) &&
                      (target.Exists || ::lstat(target.Path.c_str(), &seen) != 0);
    if (!fine) {
      s.Ops.Close(fd);
      continue;
    }
    FFd = fd;
    FIsFile = target.Exists;
    FAccess = access;
    FDevice = locked.st_dev;
    FInode = locked.st_ino;
    FOuter = GLocks;
    GLocks = this;
    return;
  }
}

TSaveLock::~TSaveLock() {
  if (FFd < 0) return;
  GLocks = FOuter;
  CurrentFileSystemOps().Close(FFd);  // the close drops the lock
}

std::chrono::milliseconds SetSaveLockWait(std::chrono::milliseconds wait) noexcept {
  return std::chrono::milliseconds(GLockWaitMs.exchange(wait.count()));
}
std::chrono::milliseconds SaveLockWait() noexcept { return std::chrono::milliseconds(GLockWaitMs.load()); }

namespace {

// The save by a new file renamed to the target's name: Created (no old file, `oldFd` -1) or
// Replaced. Returns false, having removed what it made, where only writing in place can keep
// the old file as a write in place would.
bool SaveByRename(TSave& s, int oldFd, const struct stat* old) {
  TFileSystemOps& ops = s.Ops;
  const std::string& targetPath = s.Target.Path;
  const std::size_t slash = targetPath.rfind('/');
  const std::string name = slash == std::string::npos ? targetPath : targetPath.substr(slash + 1);
  const std::string folder = FolderOf(targetPath);
  // The temporary file is made and renamed relative to the folder, so that its name, longer than
  // a short name, fits wherever the path fits (a path near PATH_MAX). Opened for reading, the same
  // descriptor syncs the folder after the rename; a folder the caller may write but not read is
  // opened as a bare path, and its file system is synced instead.
  struct TFolder {
    int Fd;
    bool Readable;
    ~TFolder() {
      if (Fd >= 0) ::close(Fd);  // not written through: its close cannot lose anything
    }
  } dir{Retrying([&] { return ops.Open(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); }), true};
  if (dir.Fd < 0 && errno == EACCES) {
    dir.Readable = false;
    dir.Fd = Retrying([&] { return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
  }
  const int dirErr = dir.Fd < 0 ? errno : 0;
  // Short, so that it fits wherever the name fits; a leading dot keeps it out of plain listings.
  const std::string tempName0 = "." + name.substr(0, 16) + ".";
  std::string temp, tempName;  // the path, for messages; the name in the folder
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    tempName = tempName0 + RandomSuffix();
    temp = FolderPrefix(targetPath) + tempName;
    errno = dirErr;
    fd = dir.Fd < 0 ? -1 : Retrying([&] {
      return ops.Open(dir.Fd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      old ? S_IRUSR | S_IWUSR : 0666);
    });
    if (fd >= 0 || (dir.Fd >= 0 && errno == EEXIST && attempt < 100)) continue;
    if (old && (errno == EACCES || errno == EPERM)) return false;  // the folder is not ours to add to
    const int err = errno;
    if (oldFd >= 0) ops.Close(oldFd);
    s.Fail("cannot create a temporary file in " + Quoted(folder), err,
           old ? "the file was not changed" : "no file was made");
  }
  auto discard = [&] {
    ops.Close(fd);
    ::unlinkat(dir.Fd, tempName.c_str(), 0);
  };
  auto fail = [&](const std::string& what, int err) {
    discard();
    if (oldFd >= 0) ops.Close(oldFd);
    s.Fail(what, err, old ? "the file was not changed" : "no file was made");
  };

  if (old && TakeOnIdentity(ops, oldFd, *old, fd) != 0) {
    discard();
    return false;
  }
  std::size_t done = 0;
  if (const int err = WriteAll(ops, fd, s.Pieces, done)) fail("writing " + Quoted(temp), err);
  // Set-id bits again: the kernel clears them on a write by a process without CAP_FSETID.
  if (old && (old->st_mode & (S_ISUID | S_ISGID)) && ::fchmod(fd, old->st_mode & 07777) != 0)
    fail("setting the mode of " + Quoted(temp), errno);
  if (Retrying([&] { return ops.Fsync(fd); }) != 0) fail("syncing " + Quoted(temp), errno);
  if (ops.Rename(dir.Fd, tempName.c_str(), name.c_str()) != 0) {
    if (old && errno == EBUSY) {  // a mount point (a bind-mounted file): only in place can write it
      discard();
      return false;
    }
    fail("renaming " + Quoted(temp) + " over it", errno);
  }
  if (oldFd >= 0) ops.Close(oldFd);  // nothing was written through it

  // The rename is durable once the folder is synced (or, for a folder not open for reading, the
  // whole file system).
  const int rc =
      dir.Readable ? Retrying([&] { return ops.FsyncDir(dir.Fd); }) : Retrying([&] { return ops.SyncFileSystem(fd); });
  const int err = errno;
  ops.Close(fd);  // synced already: a failing close loses nothing
  if (rc != 0 && err != EINVAL)
    s.Fail(dir.Readable ? "syncing its folder " + Quoted(folder) : "syncing the file system of " + Quoted(folder), err,
           "the new content is in place but not known to be durable (it may not survive a crash)");
  return true;
}

// The save over the old file itself, open as `fd` (for reading too when `readable`).
void SaveInPlace(TSave& s, int fd, bool readable, const struct stat& old) {
  TFileSystemOps& ops = s.Ops;
  std::string oldBytes;
  if (readable) {
    // From the start: `fd` may share its position with the lock's descriptor, which read the file.
    const int err0 = ::lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
    if (const int err = err0 ? err0 : ReadAll(ops, fd, static_cast<std::size_t>(old.st_size), oldBytes)) {
      ops.Close(fd);
      s.Fail("reading its old content before writing it in place", err, "the file was not changed");
    }
  }
  bool changed = false;  // whether a byte of the old content may be gone
  // Ends the save after `what` failed, putting the old content back where a byte of it is gone.
  auto fail = [&](const std::string& what, int err) {
    if (!changed) {
      ops.Close(fd);
      s.Fail(what, err, "the file was not changed");
    }
    if (!readable) {
      ops.Close(fd);
      s.Fail(what, err, "the file holds neither its old nor its new content (it could not be read to keep a copy)");
    }
    std::size_t done = 0;
    int back = ::lseek(fd, 0, SEEK_SET) == 0 ? WriteAll(ops, fd, oldBytes, done) : errno;
    if (back == 0 && Retrying([&] { return ops.Truncate(fd, static_cast<off_t>(oldBytes.size())); }) != 0) back = errno;
    if (back == 0 && Retrying([&] { return ops.Fsync(fd); }) != 0) back = errno;
    ops.Close(fd);
    if (back == 0) s.Fail(what, err, "the old content was written back");
    s.Fail(what, err,
           "writing the old content back failed too (" + Sysutils::SysErrorMessage(back).str() +
               "): the file holds neither its old nor its new content");
  };

  const off_t length = static_cast<off_t>(s.Size);
  if (length > 0 && Retrying([&] { return ops.Reserve(fd, length); }) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
    fail("reserving " + std::to_string(length) + " bytes for it", errno);
  if (::lseek(fd, 0, SEEK_SET) != 0) fail("writing it in place", errno);
  std::size_t done = 0;
  const int written = WriteAll(ops, fd, s.Pieces, done);
  changed = done > 0;
  if (written != 0) fail("writing it in place", written);
  if (Retrying([&] { return ops.Truncate(fd, length); }) != 0) fail("truncating it to the new length", errno);
  changed = changed || old.st_size != length;
  // The write cleared the set-id bits (see SaveByRename); only the owner may set them again.
  struct stat now {};
  if ((old.st_mode & (S_ISUID | S_ISGID)) && ::fstat(fd, &now) == 0 && (now.st_mode & 07777) != (old.st_mode & 07777))
    (void)::fchmod(fd, old.st_mode & 07777);
  if (Retrying([&] { return ops.Fsync(fd); }) != 0) fail("syncing it", errno);
  ops.Close(fd);  // synced already: a failing close loses nothing
}

}  // namespace

TFileSystemOps& DefaultFileSystemOps() noexcept {
  static TFileSystemOps ops;
  return ops;
}

TFileSystemOps& CurrentFileSystemOps() noexcept {
  TFileSystemOps* ops = GCurrentOps.load(std::memory_order_acquire);
  return ops ? *ops : DefaultFileSystemOps();
}

void SetFileSystemOps(TFileSystemOps* ops) noexcept { GCurrentOps.store(ops, std::memory_order_release); }

TFileSystemOpsScope::TFileSystemOpsScope(TFileSystemOps& ops) noexcept
    : FPrevious(GCurrentOps.exchange(&ops, std::memory_order_acq_rel)) {}

TFileSystemOpsScope::~TFileSystemOpsScope() { SetFileSystemOps(FPrevious); }

TSaveWatch::TSaveWatch() noexcept : FOuter(GWatch) { GWatch = this; }
TSaveWatch::~TSaveWatch() { GWatch = FOuter; }

AnsiString OpenErrorMessage(const AnsiString& path, int errorCode) {
  return AnsiString("Cannot open file " + Quoted(path) + ": " + Sysutils::SysErrorMessage(errorCode).str());
}

std::string OtherLinksNote(const TSaveReport& report) {
  if (report.OtherLinks == 0) return {};
  return Quoted(report.Path) + " is now a file of its own: its " + std::to_string(report.OtherLinks) +
         (report.OtherLinks == 1 ? " other name (hard link) keeps" : " other names (hard links) keep") +
         " the old content";
}

std::optional<AnsiString> ReadWholeFile(const AnsiString& path) { return ReadFile(path, false); }
std::optional<AnsiString> ReadFileIfPresent(const AnsiString& path) { return ReadFile(path, true); }

TSaveReport WriteWholeFile(const AnsiString& path, std::string_view bytes) {
  const std::string_view one[1] = {bytes};
  return WriteWholeFile(path, std::span<const std::string_view>(one));
}

TSaveReport WriteWholeFile(const AnsiString& path, std::span<const std::string_view> pieces) {
  std::size_t size = 0;
  for (const std::string_view piece : pieces) size += piece.size();
  TSave s{CurrentFileSystemOps(), path.str(), pieces, size, {}};
  ResolveTarget(s);
  const TTarget& target = s.Target;
  if (target.Path.empty()) s.Fail("", ENOENT);
  if (target.Path.back() == '/') s.Fail("", EISDIR);
  if (target.Exists && S_ISDIR(target.Stat.st_mode)) s.Fail("", EISDIR);
  if (target.Exists && !S_ISREG(target.Stat.st_mode)) s.Fail("it is not a regular file", 0);
  // A lock this thread holds on the file already (SaveToFile's, from its read on) covers it.
  std::optional<TSaveLock> lock;
  const TSaveLock* held = target.Exists ? TSaveLock::Find(target.Stat.st_dev, target.Stat.st_ino) : nullptr;
  if (!held) {
    lock.emplace(path);
    held = &*lock;
  }
  if (!target.Exists) ResolveTarget(s);  // a save we waited for may have made it
  const TDeferredSignals deferred(s);

  TSaveReport report;
  report.Path = s.Path;
  if (!target.Exists) {
    SaveByRename(s, -1, nullptr);
  } else {
    // Only what writing the file in place would be allowed: opening it for writing asks every
    // rule there is (mode, ACL, read-only mount, immutable flag) before anything is created.
    // The lock's descriptor, open for reading and writing, asked those rules already.
    bool readable = true;
    int fd = -1;
    if (held->FileFd() >= 0 && held->Access() == O_RDWR) fd = s.Ops.Duplicate(held->FileFd());
    if (fd < 0)
      fd = Retrying(
          [&] { return s.Ops.Open(AT_FDCWD, target.Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0); });
    if (fd < 0 && errno == EACCES) {
      readable = false;
      fd = Retrying(
          [&] { return s.Ops.Open(AT_FDCWD, target.Path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0); });
    }
    if (fd < 0) s.Fail("", errno, "the file was not changed");
    struct stat old {};
    const int statErr = ::fstat(fd, &old) == 0 ? 0 : errno;
    if (statErr != 0 || !S_ISREG(old.st_mode)) {  // it changed since the lstat
      s.Ops.Close(fd);
      s.Fail(statErr ? "" : "it is not a regular file", statErr);
    }
    if (SaveByRename(s, fd, &old)) {
      report.Way = TSaveWay::Replaced;
      report.OtherLinks = old.st_nlink > 1 ? old.st_nlink - 1 : 0;
    } else {
      SaveInPlace(s, fd, readable, old);
      report.Way = TSaveWay::InPlace;
    }
  }
  if (GWatch) GWatch->FReports.push_back(report);
  return report;
}

}  // namespace Fileio
