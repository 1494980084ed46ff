// How a command joins lumaro-ps3's command line. Each command is one function that adds its
// subcommand to the application (name, options, --help text and exit statuses) and returns the
// handler that runs it once the arguments are parsed; Main lists these functions in one table, so
// a new command is one function and one entry there.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

namespace Cli {

struct TCommand {
  CLI::App* App = nullptr;   // the subcommand the function added
  std::function<int()> Run;  // the exit status; failures leave as exceptions (see engine/support/Errors.h)
};

using TAddCommand = TCommand (*)(CLI::App& app);

// `value` when the option was given, else nothing.
std::optional<std::string> Given(const CLI::Option* option, const std::string& value);

// The options several commands share, with one wording and one default each.

// --codepage CP: the code page of `texts` (the INI file's); not given, it is the code page of the
// language the file `named` is named for, which CodePageFor resolves once the arguments are parsed.
CLI::Option* AddCodePage(CLI::App& command, std::string& codePage, const std::string& texts = "the file's texts",
                         const std::string& named = "the file");

// The code page given with `option` (AddCodePage's), else Engine::CodePage::AnsiCodePageOf(path).
std::string CodePageFor(const CLI::Option* option, const std::string& value, const std::string& path);

// The required input file, a positional named `name`; "-" stands for standard input.
CLI::Option* AddInput(CLI::App& command, std::string& path, const std::string& help, const std::string& name = "FILE");

// -o/--output NAME ("-" for standard output) and --force, which lets it replace an existing file.
CLI::Option* AddOutput(CLI::App& command, std::string& path, bool& force, const std::string& name,
                       const std::string& help = "");

}  // namespace Cli
