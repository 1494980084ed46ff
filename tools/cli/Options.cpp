/*
 * Builds the CLI11 options that several subcommands share and resolves their values once parsing
 * is over. The Add functions bind each option to a variable of the caller by reference, so that
 * variable must outlive the parse. Given and CodePageFor look at the option's count, which is zero
 * until then, so they belong in a command's handler and not in the function that registers it.
 */
#include "Options.h"

#include "engine/codepage/CodePage.h"
#include "engine/support/Errors.h"

#include "SysUtils.h"

namespace Cli {

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

CLI::Option* AddInput(CLI::App& command, std::string& path, const std::string& help, const std::string& name,
                      bool optional) {
  CLI::Option* input = command.add_option(name, path, help)->type_name("");
  return optional ? input : input->required();
}

namespace {

// A help text given by the caller replaces just the opening phrase. With none and the name PAGE,
// the line reads "Write to PAGE instead of standard output (replaced atomically; - is standard
// output)".
CLI::Option* AddOutputOnly(CLI::App& command, std::string& path, const std::string& name, const std::string& help) {
  return command
      .add_option("-o,--output", path,
                  (help.empty() ? "Write to " + name + " instead of standard output" : help) +
                      " (replaced atomically; - is standard output)")
      ->type_name(name);
}

}  // namespace

CLI::Option* AddOutput(CLI::App& command, std::string& path, bool& force, const std::string& name,
                       const std::string& help) {
  CLI::Option* out = AddOutputOnly(command, path, name, help);
  command.add_flag("--force", force, "Replace " + name + " when it exists");
  return out;
}

CLI::Option* AddUpdatedOutput(CLI::App& command, std::string& path, const std::string& name, const std::string& help) {
  return AddOutputOnly(command, path, name, help);
}

CLI::Option* AddCodePage(CLI::App& command, std::string& codePage, const std::string& named,
                         const std::string& before) {
  return command
      .add_option("--codepage", codePage,
                  "The code page of the texts (iconv name; default: " + (before.empty() ? "" : before + ", else ") +
                      "the code page of the language " + named + " is named for (ja.ini: CP932), else windows-1252)")
      ->type_name("CP");
}

// The count decides, not the value: a default already stored in value is passed over in favour of
// the path's language when the option was not given.
std::string CodePageFor(const CLI::Option* option, const std::string& value, const std::string& path) {
  return option->count() ? value : Engine::CodePage::AnsiCodePageOf(path);
}

CLI::Option* AddFormat(CLI::App& command, Engine::Exchange::TFormat& format) {
  using Engine::Exchange::TFormat;
  // Without the option, format keeps what the caller initialised it to, so the caller must start
  // it at Po for the help text to hold.
  return AddChoice(command, "--format", format, {{"po", TFormat::Po}, {"xliff", TFormat::Xliff}},
                   "po (default) or xliff (XLIFF 1.2)")
      ->type_name("FORMAT");
}

CLI::Option* AddLanguage(CLI::App& command, std::string& language, const std::string& byDefault) {
  return command.add_option("--language", language, "The language (default: " + byDefault + ")")->type_name("LANG");
}

CLI::Validator OneOf(std::vector<std::string> names) {
  return CLI::Validator(
      [names = std::move(names)](std::string& given) -> std::string {
        std::string list;
        for (const std::string& name : names) {
          // Rewriting the argument to the listed spelling matters to AddChoice, whose callback
          // compares with ==: "XLIFF" becomes "xliff" here and then matches.
          if (Sysutils::SameText(name, given)) {
            given = name;
            // To CLI11 an empty result means the value is accepted; any other string is the error.
            return {};
          }
          list += (list.empty() ? "" : ", ") + name;
        }
        return Engine::Errors::Quoted(given) + " is not one of " + list;
      },
      "");
}

}  // namespace Cli
