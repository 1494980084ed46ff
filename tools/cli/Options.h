// How a command joins lumaro-ps3's command line. Each command is one function that adds its
// subcommand to the application (name, options, --help text and exit statuses) and returns the
// handler that runs it once the arguments are parsed; Main lists these functions in one table, so
// a new command is one function and one entry there.
#pragma once

#include "engine/exchange/Exchange.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Cli {

struct TCommand {
  CLI::App* App = nullptr;   // the subcommand the function added
  std::function<int()> Run;  // the exit status; failures leave as exceptions (see engine/support/Errors.h)
};

using TAddCommand = TCommand (*)(CLI::App& app);

// `value` when the option was given, else nothing.
std::optional<std::string> Given(const CLI::Option* option, const std::string& value);

// The options several commands share, each with one wording and one default; a command adds no
// option of these names itself.

// The input file, a positional named `name`, required unless `optional` (then the command says
// what stands for it); "-" stands for standard input.
CLI::Option* AddInput(CLI::App& command, std::string& path, const std::string& help, const std::string& name = "FILE",
                      bool optional = false);

// -o/--output NAME ("-" for standard output) and --force, which lets it replace an existing file.
CLI::Option* AddOutput(CLI::App& command, std::string& path, bool& force, const std::string& name,
                       const std::string& help = "");

// -o/--output NAME of a command that updates an existing NAME in place, so it has no --force.
CLI::Option* AddUpdatedOutput(CLI::App& command, std::string& path, const std::string& name, const std::string& help);

// --codepage CP: the code page of the texts; not given, it is the code page of the language the
// file `named` is named for (after `before`, a default that comes first, when given), which
// CodePageFor resolves once the arguments are parsed.
CLI::Option* AddCodePage(CLI::App& command, std::string& codePage, const std::string& named,
                         const std::string& before = "");

// The code page given with `option` (AddCodePage's), else Engine::CodePage::AnsiCodePageOf(path).
std::string CodePageFor(const CLI::Option* option, const std::string& value, const std::string& path);

// --format FORMAT: po (the default) or xliff.
CLI::Option* AddFormat(CLI::App& command, Engine::Exchange::TFormat& format);

// --language LANG, `byDefault` saying where it comes from when not given.
CLI::Option* AddLanguage(CLI::App& command, std::string& language, const std::string& byDefault);

// The check of an option with a fixed set of choices: one of `names`, in any letter case, which
// it turns into the name's own spelling; anything else is refused in one line,
// `--option: "value" is not one of a, b, c`.
CLI::Validator OneOf(std::vector<std::string> names);

// An option `name` whose value is one of `choices` (any letter case), stored as the choice's value.
template <class T>
CLI::Option* AddChoice(CLI::App& command, const std::string& name, T& value,
                       std::vector<std::pair<std::string, T>> choices, const std::string& help) {
  std::vector<std::string> names;
  for (const auto& c : choices) names.push_back(c.first);
  CLI::Option* option = command.add_option_function<std::string>(
      name,
      [&value, choices = std::move(choices)](const std::string& given) {
        for (const auto& c : choices)
          if (c.first == given) value = c.second;
      },
      help);
  return option->transform(OneOf(std::move(names)));
}

}  // namespace Cli
