#include "Options.h"

#include "engine/codepage/CodePage.h"

namespace Cli {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

CLI::Option* AddCodePage(CLI::App& command, std::string& codePage, const std::string& texts, const std::string& named) {
  return command
      .add_option("--codepage", codePage,
                  "The code page of " + texts + " (iconv name; default: the code page of the language " + named +
                      " is named for (ja.ini: CP932), else windows-1252)")
      ->type_name("CP");
}

std::string CodePageFor(const CLI::Option* option, const std::string& value, const std::string& path) {
  return option->count() ? value : Engine::CodePage::AnsiCodePageOf(path);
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

}  // namespace Cli
