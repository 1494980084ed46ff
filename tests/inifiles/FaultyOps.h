// A TFileSystemOps that counts its calls by kind, can fail the Nth call of one kind (or every one
// from the Nth on), can refuse to create files as a folder the caller may not write would, and
// can cut reads and writes short.
#pragma once

#include "FileIO.h"

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

enum class TCall {
  Open,
  Read,
  Write,
  Reserve,
  Truncate,
  Fsync,
  FsyncDir,
  SyncFs,
  Close,
  Rename,
  SetOwner,
  SetXattr,
  Lock,
  SignalMask
};

inline const char* CallName(TCall c) {
  switch (c) {
    case TCall::Open:
      return "open";
    case TCall::Read:
      return "read";
    case TCall::Write:
      return "write";
    case TCall::Reserve:
      return "reserve";
    case TCall::Truncate:
      return "truncate";
    case TCall::Fsync:
      return "fsync";
    case TCall::FsyncDir:
      return "folder fsync";
    case TCall::SyncFs:
      return "file system sync";
    case TCall::Close:
      return "close";
    case TCall::Rename:
      return "rename";
    case TCall::SetOwner:
      return "set owner";
    case TCall::SetXattr:
      return "set extended attribute";
    case TCall::Lock:
      return "lock";
    case TCall::SignalMask:
      return "signal mask";
  }
  return "?";
}

class TFaultyOps : public Fileio::TFileSystemOps {
 public:
  std::map<TCall, int> Calls;
  std::optional<TCall> FailKind;
  int FailAt = 0;
  bool FailOnward = false;  // fail every call of FailKind from the FailAt'th on
  int FailErrno = EIO;
  bool DenyCreate = false;  // every open with O_CREAT fails with EACCES (not counted as a fault)
  std::size_t MaxTransfer = std::numeric_limits<std::size_t>::max();
  bool InterruptFirst = false;  // the first read, write and fsync report EINTR
  bool RenameDone = false;
  std::vector<TCall> Sequence;  // every call, in order

  int Open(int dirFd, const char* path, int flags, mode_t mode) override {
    if (Fail(TCall::Open)) return -1;
    if (DenyCreate && (flags & O_CREAT)) {
      errno = EACCES;
      return -1;
    }
    return TFileSystemOps::Open(dirFd, path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (Fail(TCall::Read) || Interrupt(TCall::Read)) return -1;
    return TFileSystemOps::Read(fd, buffer, std::min(count, MaxTransfer));
  }
  // A gather write as a write of its first piece, which it may be: each write goes through Write.
  ssize_t WriteV(int fd, const struct iovec* pieces, int count) override {
    return count > 0 ? Write(fd, pieces[0].iov_base, pieces[0].iov_len) : 0;
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (Fail(TCall::Write) || Interrupt(TCall::Write)) return -1;
    return TFileSystemOps::Write(fd, buffer, std::min(count, MaxTransfer));
  }
  int Reserve(int fd, off_t length) override {
    if (Fail(TCall::Reserve)) return -1;
    return TFileSystemOps::Reserve(fd, length);
  }
  int Truncate(int fd, off_t length) override {
    if (Fail(TCall::Truncate)) return -1;
    return TFileSystemOps::Truncate(fd, length);
  }
  int Fsync(int fd) override {
    if (Fail(TCall::Fsync) || Interrupt(TCall::Fsync)) return -1;
    return TFileSystemOps::Fsync(fd);
  }
  int FsyncDir(int fd) override {
    if (Fail(TCall::FsyncDir)) return -1;
    return TFileSystemOps::FsyncDir(fd);
  }
  int SyncFileSystem(int fd) override {
    if (Fail(TCall::SyncFs)) return -1;
    return TFileSystemOps::SyncFileSystem(fd);
  }
  int Close(int fd) override {
    if (Fail(TCall::Close)) {
      ::close(fd);  // as on Linux: the descriptor is gone even when close reports an error
      errno = FailErrno;
      return -1;
    }
    return TFileSystemOps::Close(fd);
  }
  int Rename(int dirFd, const char* from, const char* to) override {
    if (Fail(TCall::Rename)) return -1;
    const int rc = TFileSystemOps::Rename(dirFd, from, to);
    if (rc == 0) RenameDone = true;
    return rc;
  }
  int SetOwner(int fd, uid_t owner, gid_t group) override {
    if (Fail(TCall::SetOwner)) return -1;
    return TFileSystemOps::SetOwner(fd, owner, group);
  }
  int SetXattr(int fd, const char* name, const void* value, std::size_t size) override {
    if (Fail(TCall::SetXattr)) return -1;
    return TFileSystemOps::SetXattr(fd, name, value, size);
  }
  int Lock(int fd, int operation) override {
    if (Fail(TCall::Lock)) return -1;
    return TFileSystemOps::Lock(fd, operation);
  }
  int SignalMask(int how, const sigset_t* set, sigset_t* old) override {
    if (Fail(TCall::SignalMask)) return -1;
    return TFileSystemOps::SignalMask(how, set, old);
  }

 private:
  bool Fail(TCall c) {
    Sequence.push_back(c);
    const int n = ++Calls[c];
    if (FailKind == c && (n == FailAt || (FailOnward && n > FailAt))) {
      errno = FailErrno;
      return true;
    }
    return false;
  }
  bool Interrupt(TCall c) {
    if (!InterruptFirst || FInterrupted[c]) return false;
    FInterrupted[c] = true;
    errno = EINTR;
    return true;
  }
  std::map<TCall, bool> FInterrupted;
};
