/*
 * Adds the CLI11 options that the Ps3commands subcommands share. Each is bound by reference to the
 * caller's variable, which must stay alive until the handler has run.
 */
#include "Ps3Cli.h"

namespace Ps3cli {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  // Meaningful only after parsing, since the count is zero before it.
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

CLI::Option* AddCodePage(CLI::App& command, std::string& codePage) {
  // The default shown in --help is captured during this call, so codePage must already hold it.
  return command.add_option("--codepage", codePage, "The code page of the file's texts (iconv name)")
      ->capture_default_str()
      ->type_name("CP");
}

CLI::Option* AddInput(CLI::App& command, std::string& path, const std::string& help, const std::string& name) {
  return command.add_option(name, path, help)->required()->type_name("");
}

CLI::Option* AddOutput(CLI::App& command, std::string& path, bool& force, const std::string& name,
                       const std::string& help) {
  CLI::Option* out = command
                         .add_option("-o,--output", path,
                                     (help.empty() ? "Write to " + name + " instead of standard output" : help) +
                                         " (replaced atomically; - is standard output)")
                         ->type_name(name);
  command.add_flag("--force", force, "Replace " + name + " when it exists");
  return out;
}

}  // namespace Ps3cli
