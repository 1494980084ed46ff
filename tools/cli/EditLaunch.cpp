// lumaro-ps3: `edit` runs in lumaro-ps3-edit, which this process becomes.
#include "EditCommand.h"

#include "engine/support/Errors.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include <unistd.h>

namespace Commands {

int RunEdit(const std::string& path, const std::string& codePage, bool open) {
  // The same place relative to this program in the build tree and in an installation.
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    throw Engine::Errors::EToolError("cannot find the editor's server: /proc/self/exe: " + ec.message(),
                                     Engine::Errors::ExitProblems);
  const std::string server = (self.parent_path() / LUMARO_PS3_EDIT_SERVER).lexically_normal().string();
  // The file last, after "--": a name that begins with '-' stays a name.
  std::vector<std::string> args{"lumaro-ps3", "edit", "--codepage", codePage};
  if (open) args.emplace_back("--open");
  args.emplace_back("--");
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::cout.flush();
  ::execv(server.c_str(), argv.data());
  throw Engine::Errors::EToolError(
      "cannot start the editor's server " + Engine::Errors::Quoted(server) + ": " + std::strerror(errno),
      Engine::Errors::ExitProblems);
}

}  // namespace Commands
