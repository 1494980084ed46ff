// The tool's own failure: a message "what failed: why" and the exit status it ends the run with.
#pragma once

#include "SysUtils.h"

#include <string>
#include <string_view>

namespace Engine::Errors {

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

// `text` made fit for one line of UTF-8 in a message or report: well-formed UTF-8 is kept as it
// is, a control character becomes \n, \r, \t, \xNN or (U+0080..U+009F) \uNNNN, and each byte of no well-formed UTF-8
// character \xNN. (Check's texts are first decoded from their code page and then shown so.)
std::string Shown(std::string_view text);

// `"path"`, as messages quote paths and names: Shown, with '"' and '\' escaped by a backslash
// so that the quoted text cannot be mistaken for its surroundings; as the platform's
// Sysutils::Quoted (both are Textescape::AppendShown).
std::string Quoted(std::string_view path);

// A byte for a message, "0xNN".
std::string ByteText(unsigned char byte);

}  // namespace Engine::Errors
