#include "Ps3Cli.h"

namespace Ps3cli {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

CLI::Option* AddCodePage(CLI::App& command, std::string& codePage) {
  return command.add_option("--codepage", codePage, "The code page of the file's texts (iconv name)")
      ->capture_default_str()
      ->type_name("CP");
}

}  // namespace Ps3cli
