/*
 * Decides whether a command may write to its output path, does the writing, and picks the stream
 * for reports. A command calls CheckOutput before WriteOutput, because WriteOutput itself replaces
 * an existing file without asking. Paths are compared by what stat finds, not by spelling, so
 * another name or a link for the same file is recognised.
 */
#include "Output.h"

#include "engine/check/Readable.h"
#include "engine/support/Errors.h"

#include "Classes.h"
#include "FileIO.h"

#include <iostream>

#include <sys/stat.h>

namespace Cli {

using Engine::Errors::EToolError;
using Engine::Errors::ExitUsage;
using Engine::Errors::Quoted;
using Engine::Input::IsStandardStream;
using Engine::Input::MaxInputBytes;
using Engine::Input::Saving;

void RefuseOwnInput(const std::string& outPath, std::span<const TInput* const> inputs) {
  struct stat st;
  if (::stat(outPath.c_str(), &st) != 0) return;
  // Null entries are skipped, so a caller may pass an optional input without testing it first.
  for (const TInput* in : inputs)
    if (in && st.st_dev == in->Device && st.st_ino == in->Inode)
      throw EToolError("cannot write " + Quoted(outPath) + ": it is the input " + Quoted(in->Path) +
                           " itself; write the result to another file",
                       ExitUsage);
}

void CheckOutput(const std::optional<std::string>& outPath, std::span<const TInput* const> inputs, bool force,
                 std::string_view what, std::string_view hint, const TInput* updated) {
  if (!outPath || IsStandardStream(*outPath)) return;
  struct stat st;
  if (::stat(outPath->c_str(), &st) != 0) return;  // nothing there yet (or the write will say why not)
  // This comes before the tests of updated and force, so --force cannot override it. A file meant
  // to be updated in place must therefore be left out of inputs.
  RefuseOwnInput(*outPath, inputs);
  if (updated && st.st_dev == updated->Device && st.st_ino == updated->Inode) return;
  if (!force)
    throw EToolError("cannot write " + (what.empty() ? std::string() : std::string(what) + " ") + Quoted(*outPath) +
                         ": the file exists (" + std::string(hint) + "--force replaces it)",
                     ExitUsage);
}

void WriteOutput(const std::optional<std::string>& outPath, std::string_view bytes) {
  // What no command would read again is not written: the same limit as ReadInput's.
  if (bytes.size() > MaxInputBytes)
    throw EToolError("cannot write " + (outPath ? Quoted(*outPath) : std::string("standard output")) +
                         ": it would hold " + std::to_string(bytes.size()) + " bytes, more than the " +
                         std::to_string(MaxInputBytes >> 20) + " MiB any lumaro-ps3 command reads; nothing was written",
                     Engine::Errors::ExitProblems);
  if (!outPath || IsStandardStream(*outPath)) {
    // A failed write is not noticed here; main flushes standard output at the end and tests the
    // stream.
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return;
  }
  try {
    // Only EFCreateError is turned into a tool error; other exceptions pass through unchanged.
    Saving(*outPath, [&] { Fileio::WriteWholeFile(*outPath, bytes); });
  } catch (const Classes::EFCreateError& e) {
    // The save's own sentence names the file, the step that failed, the OS reason and what the
    // file holds now: it stands as it is.
    throw EToolError(e.Message().str(), Engine::Errors::ExitProblems);
  }
}

std::ostream& Messages(const std::optional<std::string>& outPath) {
  // With -o page.html, reports go to standard output; with no path or "-", they go to standard
  // error, so a pipe receives the result alone.
  return outPath && !IsStandardStream(*outPath) ? std::cout : std::cerr;
}

void Warn(const std::string& message) {
  std::cout.flush();
  std::cerr << "lumaro-ps3: warning: " << Engine::Errors::Shown(message) << '\n';
}

void WarnEightBit(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& cp) {
  for (const std::string& line : Engine::Readable::EightBitWarnings(path, content, cp)) Warn(line);
}

}  // namespace Cli
