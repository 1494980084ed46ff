// Runs the built lumaro-ps3 the way a user does: its own process, standard output and standard
// error caught apart, and standard input closed unless the run is given one. The one process
// runner of the tests.
#pragma once

#include "ScratchDir.h"  // the runs' scratch folders and file bytes, for the tests that use these

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace LumaroTest {

struct TToolRun {
  int Exit = -1;  // the exit status; 128 + signal number when a signal ended it
  std::string Out;
  std::string Err;
};

struct TRunOptions {
  std::optional<std::string> Input;  // these bytes on standard input, through a pipe
  std::string InputPath;             // else, when set, this file (a FIFO, a device) as standard input
  bool DiscardOutput = false;        // standard output to /dev/null (Out stays empty)
};

// lumaro-ps3 with `args`, run in the folder `cwd`.
TToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const TRunOptions& options = {});

// Any program (`command[0]`, looked up in PATH) with its arguments, run in the same way.
TToolRun RunProgram(const std::vector<std::string>& command, const std::filesystem::path& cwd,
                    const TRunOptions& options = {});

// tests/data/cli of the source tree.
std::filesystem::path CliData();
std::filesystem::path SourceDir();

}  // namespace LumaroTest
