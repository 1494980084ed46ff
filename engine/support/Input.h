// The files a command reads, and the safe save of one it updates. Every input is opened once and
// read once, and every step of a command works on those bytes: so a pipe, a FIFO or standard input
// ("-") serves as well as a file, and what was checked is what gets loaded. (The rule for outputs
// is the tool's: tools/cli/Output.h.)
#pragma once

#include "FileIO.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace Engine::Input {

// No translation file, form or exchange file comes near this (de.ini is 60 KB); a larger input
// is refused rather than read until memory runs out.
inline constexpr std::size_t MaxInputBytes = std::size_t{256} << 20;

// What a command does with an input.
enum class TInputUse {
  Read,     // reads it only: a file, a pipe, a FIFO or standard input
  Replace,  // replaces it with the result: a regular file only
};

struct TInput {
  std::string Path;  // as given; "-" for standard input
  std::string Bytes;
  bool Regular = false;  // a regular file (also standard input redirected from one)
  dev_t Device = 0;      // of what was read, to tell whether an output is the same file
  ino_t Inode = 0;
};

// Opens and reads `path` ("-": standard input) once, checking what it is before reading a byte.
// Throws Engine::Errors::EToolError with exit 2 and the path, quoted for display, for: no such file or
// one that cannot be opened or read (with the OS reason), a folder, a device or a socket (named
// ones; standard input is read whatever it is), more than MaxInputBytes, and, for
// TInputUse::Replace, "-" or anything that is not a regular file.
TInput ReadInput(const std::string& path, TInputUse use = TInputUse::Read);

// ReadInput, but nothing (std::nullopt) when nothing is at `path`: for a file a command may create.
std::optional<TInput> ReadInputIfPresent(const std::string& path, TInputUse use = TInputUse::Read);

// Whether `path` is "-", standard input or output.
bool IsStandardStream(std::string_view path) noexcept;

// For a command that reads the file at `path` and writes it back: the lock against other saves
// of it (Fileio::TSaveLock), to be held from before the read until after the write, so that two
// commands run at once serialise and neither's work is lost. Nothing for "-" and for anything
// but a regular file or nothing, which the read refuses with its own reason.
std::optional<Fileio::TSaveLock> LockForReplacing(const std::string& path);

// Runs `save`, a save of the file `path`; when it split the file from its other hard links (see
// Fileio::TSaveReport), says so in one line on standard error.
void Saving(const std::string& path, const std::function<void()>& save);

}  // namespace Engine::Input
