// lumaro-ide: loads design-time packages as an IDE does and lets a person (or a script on
// standard input) put components on a form, run their editors' verbs and edit their properties.
#include "Forms.h"
#include "IdeSession.h"
#include "IdeText.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>

namespace {
constexpr const char* ToolName = "lumaro-ide";

void PrintError(const std::string& message) {
  // Flushed first so that the error follows the results already written.
  std::cout.flush();
  std::cerr << ToolName << ": " << message << '\n';
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "A design-time host for component packages, reading commands from standard input (type help for the "
      "list). Exit status: 0 every command succeeded, 1 a command failed, 2 wrong arguments.",
      ToolName};
  app.set_version_flag("--version", std::string(ToolName) + " " LUMARO_IDE_VERSION, "Print the version and exit");
  Lumaroide::TSessionOptions options;
  app.add_option("-g,--generation", options.Generation, "Host generation, which selects the packages it provides")
      ->check(CLI::IsMember({7, 11}))
      ->capture_default_str();
  app.add_option("--codepage", options.HostCodePage, "The host's code page of the texts (iconv name)")
      ->capture_default_str()
      ->type_name("CP");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version by throwing as well, with the Success code. Every other
    // parse error ends in status 2 instead of CLI11's own code.
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help, --version
    PrintError(std::string(e.what()) + " (see --help)");
    return 2;
  }

  int status = 1;
  try {
    options.Interactive = isatty(STDIN_FILENO) != 0;
    // Prompts need only a terminal for input, but line editing needs one on both sides: with
    // output sent to a file, the session still prompts but reads plain lines.
    options.LineEditing = options.Interactive && isatty(STDOUT_FILENO) != 0;
    options.TerminalCharset = Lumaroide::TerminalCharset();
    // Must precede the session, which works on a form; Finalization follows once RunSession has
    // returned and its session is destroyed.
    Forms::Initialization();
    status = Lumaroide::RunSession(std::cin, std::cout, std::cerr, options);
    Forms::Finalization();
    // Flushing before the test brings out a write error still pending in the buffer, such as a
    // full disk, which turns even a successful run into status 1.
    std::cout.flush();
    if (!std::cout) {
      PrintError("cannot write standard output");
      status = 1;
    }
  } catch (const std::exception& e) {
    PrintError(e.what());
    status = 1;
  }
  return status;
}
