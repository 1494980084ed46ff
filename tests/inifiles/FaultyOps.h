// A TFileSystemOps that counts its calls by kind, can fail the Nth call of one kind, and can cut
// reads and writes short.
#pragma once

#include "FileIO.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <unistd.h>

enum class TCall { Open, Read, Write, Fsync, FsyncDir, Close, Rename };

inline const char* CallName(TCall c) {
  switch (c) {
    case TCall::Open: return "open";
    case TCall::Read: return "read";
    case TCall::Write: return "write";
    case TCall::Fsync: return "fsync";
    case TCall::FsyncDir: return "folder fsync";
    case TCall::Close: return "close";
    case TCall::Rename: return "rename";
  }
  return "?";
}

class TFaultyOps : public Fileio::TFileSystemOps {
public:
  std::map<TCall, int> Calls;
  std::optional<TCall> FailKind;
  int FailAt = 0;
  int FailErrno = EIO;
  std::size_t MaxTransfer = std::numeric_limits<std::size_t>::max();
  bool InterruptFirst = false;  // the first read, write and fsync report EINTR
  bool RenameDone = false;
  std::vector<TCall> Sequence;  // every call, in order

  int Open(const char* path, int flags, mode_t mode) override {
    if (Fail(TCall::Open)) return -1;
    return TFileSystemOps::Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    if (Fail(TCall::Read) || Interrupt(TCall::Read)) return -1;
    return TFileSystemOps::Read(fd, buffer, std::min(count, MaxTransfer));
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    if (Fail(TCall::Write) || Interrupt(TCall::Write)) return -1;
    return TFileSystemOps::Write(fd, buffer, std::min(count, MaxTransfer));
  }
  int Fsync(int fd) override {
    if (Fail(TCall::Fsync) || Interrupt(TCall::Fsync)) return -1;
    return TFileSystemOps::Fsync(fd);
  }
  int FsyncDir(int fd) override {
    if (Fail(TCall::FsyncDir)) return -1;
    return TFileSystemOps::FsyncDir(fd);
  }
  int Close(int fd) override {
    if (Fail(TCall::Close)) {
      ::close(fd);  // as on Linux: the descriptor is gone even when close reports an error
      errno = FailErrno;
      return -1;
    }
    return TFileSystemOps::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    if (Fail(TCall::Rename)) return -1;
    const int rc = TFileSystemOps::Rename(from, to);
    if (rc == 0) RenameDone = true;
    return rc;
  }

private:
  bool Fail(TCall c) {
    Sequence.push_back(c);
    const int n = ++Calls[c];
    if (FailKind == c && n == FailAt) {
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
