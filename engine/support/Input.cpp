/*
 * Reads a whole file or standard input into memory and helps commands write results back.
 * ReadInput checks the file's type before and after opening, then reads to the end under a size
 * limit. Failures to read are thrown as EToolError with ExitUsage. For a result that replaces a
 * file, LockForReplacing gives the lock and Saving runs the write and prints its notes.
 */
#include "engine/support/Input.h"

#include "FileIO.h"
#include "engine/support/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine::Input {

using Engine::Errors::EToolError;
using Engine::Errors::ExitUsage;
using Engine::Errors::Quoted;

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw EToolError("cannot read " + Quoted(path) + ": " + why, ExitUsage);
}

[[noreturn]] void OsFailure(const std::string& verb, const std::string& path, int error) {
  throw EToolError("cannot " + verb + " " + Quoted(path) + ": " + std::strerror(error), ExitUsage);
}

// Why a command may not read a file of this type, or nullptr.
const char* RefusedType(mode_t mode, TInputUse use) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  // A FIFO gets this far: it may be read, but not replaced.
  if (use == TInputUse::Replace && !S_ISREG(mode))
    return "it is no regular file, and this command replaces the file it reads (-o writes the result elsewhere)";
  return nullptr;
}

class TDescriptor {
 public:
  explicit TDescriptor(int fd) noexcept : FFd(fd) {}
  ~TDescriptor() {
    // Standard input is left open, as it was not opened here.
    if (FFd > STDIN_FILENO) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const noexcept { return FFd; }

 private:
  int FFd;
};

}  // namespace

bool IsStandardStream(std::string_view path) noexcept { return path == "-"; }

TInput ReadInput(const std::string& path, TInputUse use) {
  TInput input;
  input.Path = path;
  const bool standard = IsStandardStream(path);
  if (standard && use == TInputUse::Replace)
    Refuse(path, "standard input cannot be replaced (-o writes the result elsewhere)");
  struct stat st;
  if (!standard) {
    // Look before opening: opening a device or a FIFO can have effects of its own.
    if (::stat(path.c_str(), &st) != 0)
      throw EToolError("cannot open file " + Quoted(path) + ": " + std::strerror(errno), ExitUsage);
    // A folder gets the system's own wording, ahead of RefusedType's.
    if (S_ISDIR(st.st_mode)) OsFailure("open file", path, EISDIR);
    if (const char* why = RefusedType(st.st_mode, use)) Refuse(path, why);
  }
  int fd = STDIN_FILENO;
  if (!standard) {
    // A signal can interrupt the open, which is then tried again. O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) throw EToolError("cannot open file " + Quoted(path) + ": " + std::strerror(errno), ExitUsage);
  }
  const TDescriptor descriptor(fd);
  if (::fstat(fd, &st) != 0) OsFailure("read", path, errno);
  // Checked again on what was opened, in case the name changed hands in between.
  if (!standard)
    if (const char* why = RefusedType(st.st_mode, use)) Refuse(path, why);
  input.Regular = S_ISREG(st.st_mode);
  input.Device = st.st_dev;
  input.Inode = st.st_ino;

  // The size is only a hint for the reservation, capped so that a huge file does not claim its
  // full size; the loop below reads until the end whatever it says.
  if (input.Regular && st.st_size > 0)
    input.Bytes.reserve(std::min(static_cast<std::size_t>(st.st_size), MaxInputBytes) + 1);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      OsFailure("read", path, errno);
    }
    if (n == 0) break;
    // Tested before appending, so Bytes never exceeds the limit; exactly MaxInputBytes is
    // accepted. Pipes, whose size is unknown beforehand, are held to it too.
    if (input.Bytes.size() + static_cast<std::size_t>(n) > MaxInputBytes)
      Refuse(path,
             "it holds more than " + std::to_string(MaxInputBytes >> 20) + " MiB, more than any file lumaro-ps3 reads");
    input.Bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return input;
}

std::optional<TInput> ReadInputIfPresent(const std::string& path, TInputUse use) {
  struct stat st;
  // lstat does not follow a link, so a dangling one counts as present and ReadInput reports the
  // failure.
  if (!IsStandardStream(path) && ::lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
    return std::nullopt;
  return ReadInput(path, use);
}

std::optional<Fileio::TSaveLock> LockForReplacing(const std::string& path) {
  struct stat st;
  // A path that stat cannot find still gets a lock, so a file yet to be created is covered.
  if (IsStandardStream(path) || (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) return std::nullopt;
  return std::optional<Fileio::TSaveLock>(std::in_place, path);
}

void Saving(const std::string&, const std::function<void()>& save) {  // the reports name the path
  // Set up before save runs and read afterwards; if save throws, no notes are printed.
  Fileio::TSaveWatch watch;
  save();
  for (const Fileio::TSaveReport& r : watch.Reports())
    if (const std::string note = Fileio::OtherLinksNote(r); !note.empty()) std::cerr << "lumaro-ps3: " << note << '\n';
}

}  // namespace Engine::Input
