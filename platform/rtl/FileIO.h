// File access for the RTL stand-in: reading a whole file and replacing a file atomically, through
// a replaceable set of system calls so that tests can make any one of them fail.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include <sys/types.h>

namespace Fileio {

// The system calls the file layer makes. Each behaves like the POSIX call of its name: it returns
// -1 (or a negative count) and sets errno on failure. The default implementation makes the real
// calls; a test derives from it and fails a chosen call.
class TFileSystemOps {
public:
  virtual ~TFileSystemOps() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Read(int fd, void* buffer, std::size_t count);
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count);
  // fsync of a file's descriptor.
  virtual int Fsync(int fd);
  // fsync of a folder's descriptor (the one that makes a rename durable).
  virtual int FsyncDir(int dirFd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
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

// The bytes of the file at `path` (symbolic links followed), or std::nullopt when the path names
// no file (ENOENT). Throws Classes::EFOpenError naming the path and the OS reason for any other
// failure: a directory (EISDIR), no permission, a read error.
std::optional<System::AnsiString> ReadWholeFile(const System::AnsiString& path);

// Makes the file at `path` hold exactly `bytes`, so that at any moment, a crash included, the file
// holds either its old content or the new one:
//   - the bytes go to a new temporary file ".<name>.XXXXXX" (O_EXCL) in the same folder, written
//     fully (short writes and EINTR are resumed), fsync'ed and closed, then renamed over the
//     target, and finally the folder is fsync'ed;
//   - an existing file keeps its permission bits (and, where we may, its owner); a new file gets
//     0666 less the umask;
//   - when `path` is a symbolic link (or a chain of them), the file at the end of the chain is
//     replaced and the links stay; a dangling link makes the file it names.
// Throws Classes::EFCreateError naming the path (and the link target, when different) and the OS
// reason when any step fails: folder not writable, disk full, the target is a directory, a write,
// fsync, close or rename failing; and when the target exists but is no regular file (a device or
// a pipe, which a rename would replace by a plain file). A failure up to and including the rename leaves the old file
// (or its absence) untouched and no temporary file behind.
// The folder's open or fsync failing comes after the rename: the file then already holds the new
// bytes, but as they are not known to survive a crash, EFCreateError is still raised. (EINVAL
// from the folder fsync, a file system that cannot sync folders, counts as success.)
// The folder's descriptor is closed directly, not through TFileSystemOps: it was opened read-only
// and its close cannot lose data.
void ReplaceFileAtomically(const System::AnsiString& path, std::string_view bytes);

}  // namespace Fileio
