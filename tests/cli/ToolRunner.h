// Runs the built lumaro-ps3 the way a user does: its own process, no standard input, standard
// output and standard error caught apart.
#pragma once

#include "ScratchDir.h"  // the runs' scratch folders and file bytes, for the tests that use these

#include <filesystem>
#include <string>
#include <vector>

namespace LumaroTest {

struct TToolRun {
  int Exit = -1;  // the exit status; 128 + signal number when a signal ended it
  std::string Out;
  std::string Err;
};

// lumaro-ps3 with `args`, run in the folder `cwd`.
TToolRun RunTool(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Any program (`command[0]`, looked up in PATH) with its arguments, run in the same way.
TToolRun RunProgram(const std::vector<std::string>& command, const std::filesystem::path& cwd);

// tests/data/cli of the source tree.
std::filesystem::path CliData();
std::filesystem::path SourceDir();

}  // namespace LumaroTest
