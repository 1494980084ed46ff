#include "FileIO.h"

#include <atomic>
#include <cerrno>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Fileio {

using System::AnsiString;

int TFileSystemOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t TFileSystemOps::Read(int fd, void* buffer, std::size_t count) { return ::read(fd, buffer, count); }
ssize_t TFileSystemOps::Write(int fd, const void* buffer, std::size_t count) { return ::write(fd, buffer, count); }
int TFileSystemOps::Fsync(int fd) { return ::fsync(fd); }
int TFileSystemOps::FsyncDir(int dirFd) { return ::fsync(dirFd); }
int TFileSystemOps::Close(int fd) { return ::close(fd); }
int TFileSystemOps::Rename(const char* from, const char* to) { return ::rename(from, to); }

namespace {

std::atomic<TFileSystemOps*> GCurrentOps{nullptr};

int OpenRetrying(TFileSystemOps& ops, const char* path, int flags, mode_t mode) {
  int fd;
  do fd = ops.Open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Throws EFCreateError for the replacement of `path` (whose resolved target is `target`); `err` 0
// when there is no OS reason.
[[noreturn]] void ThrowCreate(const std::string& path, const std::string& target, const std::string& what, int err) {
  std::string msg = "Cannot write file " + Quoted(path);
  if (target != path) msg += " (link target " + Quoted(target) + ")";
  if (!what.empty()) msg += ": " + what;
  if (err != 0) msg += ": " + Sysutils::SysErrorMessage(err).str();
  throw Classes::EFCreateError(AnsiString(std::move(msg)));
}

// The file a write to `path` lands in: `path` itself, or the end of its chain of symbolic links.
struct TTarget {
  std::string Path;
  bool Exists = false;
  struct stat Stat {};
};

TTarget ResolveTarget(const std::string& path) {
  constexpr int MaxLinkHops = 40;  // the kernel's own limit before ELOOP
  TTarget target;
  target.Path = path;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.Path.c_str(), &target.Stat) != 0) {
      if (errno == ENOENT) return target;
      ThrowCreate(path, target.Path, "", errno);
    }
    if (!S_ISLNK(target.Stat.st_mode)) {
      target.Exists = true;
      return target;
    }
    if (hops == MaxLinkHops) ThrowCreate(path, target.Path, "", ELOOP);
    std::string link(static_cast<std::size_t>(target.Stat.st_size > 0 ? target.Stat.st_size : 64), '\0');
    for (;;) {
      const ssize_t n = ::readlink(target.Path.c_str(), link.data(), link.size());
      if (n < 0) ThrowCreate(path, target.Path, "reading the link", errno);
      if (static_cast<std::size_t>(n) < link.size()) {
        link.resize(static_cast<std::size_t>(n));
        break;
      }
      link.resize(link.size() * 2);  // the link changed since lstat, or reports no size
    }
    target.Path = (!link.empty() && link[0] == '/') ? link : FolderPrefix(target.Path) + link;
  }
}

std::string RandomSuffix() {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 engine{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof Alphabet - 2);
  std::string s(6, '\0');
  for (char& c : s) c = Alphabet[pick(engine)];
  return s;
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

AnsiString OpenErrorMessage(const AnsiString& path, int errorCode) {
  return AnsiString("Cannot open file " + Quoted(path) + ": " + Sysutils::SysErrorMessage(errorCode).str());
}

std::optional<AnsiString> ReadWholeFile(const AnsiString& path) {
  TFileSystemOps& ops = CurrentFileSystemOps();
  const int fd = OpenRetrying(ops, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw Classes::EFOpenError(OpenErrorMessage(path, errno));
  }
  auto fail = [&](int err) {
    ops.Close(fd);
    throw Classes::EFOpenError(OpenErrorMessage(path, err));
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(errno);
  if (S_ISDIR(st.st_mode)) fail(EISDIR);

  // One byte more than the size, so a file read whole ends in a zero-length read, not a regrowth.
  std::string data(S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) + 1 : 65536, '\0');
  std::size_t length = 0;
  for (;;) {
    if (length == data.size()) data.resize(data.size() * 2);
    const ssize_t n = ops.Read(fd, data.data() + length, data.size() - length);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  ops.Close(fd);  // read-only: a failing close loses nothing
  data.resize(length);
  return AnsiString(std::move(data));
}

void ReplaceFileAtomically(const AnsiString& pathText, std::string_view bytes) {
  const std::string& path = pathText.str();
  TFileSystemOps& ops = CurrentFileSystemOps();
  const TTarget target = ResolveTarget(path);
  const std::size_t slash = target.Path.rfind('/');
  const std::string name = slash == std::string::npos ? target.Path : target.Path.substr(slash + 1);
  if (name.empty()) ThrowCreate(path, target.Path, "", target.Path.empty() ? ENOENT : EISDIR);
  if (target.Exists && S_ISDIR(target.Stat.st_mode)) ThrowCreate(path, target.Path, "", EISDIR);
  // A rename would put a plain file in place of a device or a pipe.
  if (target.Exists && !S_ISREG(target.Stat.st_mode)) ThrowCreate(path, target.Path, "it is not a regular file", 0);

  const std::string folder = FolderOf(target.Path);
  const std::string tempPrefix = FolderPrefix(target.Path) + "." + name + ".";
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = tempPrefix + RandomSuffix();
    fd = OpenRetrying(ops, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      target.Exists ? S_IRUSR | S_IWUSR : 0666);
    if (fd < 0 && (errno != EEXIST || attempt == 100))
      ThrowCreate(path, target.Path, "cannot create a temporary file in " + Quoted(folder), errno);
  }

  auto fail = [&](const std::string& what, int err) {
    if (fd >= 0) ops.Close(fd);
    ::unlink(temp.c_str());
    ThrowCreate(path, target.Path, what, err);
  };

  if (target.Exists) {
    // Owner first: a change of owner may clear the set-id bits that the chmod then restores.
    if (target.Stat.st_uid != ::geteuid() || target.Stat.st_gid != ::getegid())
      (void)::fchown(fd, target.Stat.st_uid, target.Stat.st_gid);  // only where we may
    if (::fchmod(fd, target.Stat.st_mode & 07777) != 0) fail("setting the permissions of " + Quoted(temp), errno);
  }

  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ops.Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("writing " + Quoted(temp), errno);
    }
    if (n == 0) fail("writing " + Quoted(temp), EIO);  // no progress and no reason: give up
    done += static_cast<std::size_t>(n);
  }
  int rc;
  do rc = ops.Fsync(fd);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) fail("syncing " + Quoted(temp), errno);
  const int closing = fd;
  fd = -1;  // closed even when close fails
  if (ops.Close(closing) != 0) fail("closing " + Quoted(temp), errno);
  if (ops.Rename(temp.c_str(), target.Path.c_str()) != 0) fail("renaming " + Quoted(temp) + " over it", errno);

  const std::string lateWhat = "replaced, but its folder " + Quoted(folder) + " could not be synced, so the new content may not survive a crash";
  const int dirFd = OpenRetrying(ops, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd < 0) ThrowCreate(path, target.Path, lateWhat, errno);
  do rc = ops.FsyncDir(dirFd);
  while (rc != 0 && errno == EINTR);
  const int err = errno;
  ::close(dirFd);
  if (rc != 0 && err != EINVAL) ThrowCreate(path, target.Path, lateWhat, err);
}

}  // namespace Fileio
