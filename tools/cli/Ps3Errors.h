// The tool's own failure: a message "what failed: why" and the exit status it ends the run with.
#pragma once

#include "SysUtils.h"

#include <string>
#include <string_view>

namespace Ps3errors {

// Exit statuses of lumaro-ps3.
inline constexpr int ExitClean = 0;
inline constexpr int ExitProblems = 1;  // the work was done and found problems, or refused the content
inline constexpr int ExitUsage = 2;     // wrong arguments, or a file that cannot be read

class EToolError : public Sysutils::Exception {
 public:
  EToolError(const System::AnsiString& message, int exitCode) : Exception(message), FExitCode(exitCode) {}
  int ExitCode() const noexcept { return FExitCode; }

 private:
  int FExitCode;
};

// `"path"`, as messages quote paths.
std::string Quoted(std::string_view path);

}  // namespace Ps3errors
