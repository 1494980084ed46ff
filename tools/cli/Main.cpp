// lumaro-ps3: the translator's tool for TLumaroPrintSys3 translation files.
#include "Commands.h"
#include "EditCommand.h"
#include "ExchangeCommands.h"
#include "Forms.h"
#include "LumaroPrintSys3.h"
#include "engine/support/Errors.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* ToolName = "lumaro-ps3";

// Standard output is flushed first, so text a command had already written appears ahead of the
// error when both streams share a terminal or log.
void PrintError(const std::string& message) {
  std::cout.flush();
  std::cerr << ToolName << ": " << message << '\n';
}

// The commands in the order --help lists them. A new command is one function that adds it (see
// Options.h) and one entry here, one a line.
// clang-format off
constexpr Cli::TAddCommand Commands[] = {
    Commands::TemplateCommand,
    Commands::CheckCommand,
    Commands::UpdateCommand,
    Commands::ApplyCommand,
    Commands::PreviewCommand,
    Commands::EditCommand,
    Commands::ConvertCommand,
    Commands::FormCommand,
    Commands::CatalogueCommand,
    Commands::ExportCommand,
    Commands::ImportCommand,
    Commands::PretranslateCommand,
};
// clang-format on

int Run(int argc, char** argv) {
  CLI::App app{"Translation files of the printing library's 1096 texts, as TLumaroPrintSys3 reads them.", ToolName};
  app.set_version_flag("--version", std::string(ToolName) + " " LUMARO_PS3_VERSION, "Print the version and exit");
  // Exactly one subcommand must be given, which is what lets the dispatch after parsing stop at
  // the first one parsed.
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done (check: no problems); 1 problems found, or the content refused (nothing written);\n"
      "2 wrong arguments, or a file that cannot be read.\n"
      "Run `lumaro-ps3 COMMAND --help` for a command's options.");
  std::vector<Cli::TCommand> commands;
  // Each function registers its options now and hands back a handler; nothing of a command runs
  // before the whole command line has been parsed.
  for (const Cli::TAddCommand add : Commands) commands.push_back(add(app));

  // CLI11 would say "a subcommand is required" for both; name the commands instead.
  std::string names;
  bool known = false;
  for (const Cli::TCommand& c : commands) {
    known = known || (argc > 1 && c.App->get_name() == argv[1]);
    names += (names.empty() ? "" : ", ") + c.App->get_name();
  }
  // With no arguments there is no argv[1] to read, so the empty string stands in until the next
  // check throws.
  const std::string first = argc < 2 ? std::string() : argv[1];
  if (argc < 2) throw Engine::Errors::EToolError("a command is required: " + names, Engine::Errors::ExitUsage);
  // The first argument must be a command or one of these three flags. For example, "chek a.ini"
  // gives: unknown command "chek": the commands are template, check, and so on, with exit status
  // 2.
  if (!known && first != "-h" && first != "--help" && first != "--version")
    throw Engine::Errors::EToolError(
        first.starts_with('-')
            ? "unknown option " + Engine::Errors::Quoted(first) + ": a command comes first, one of " + names
            : "unknown command " + Engine::Errors::Quoted(first) + ": the commands are " + names,
        Engine::Errors::ExitUsage);

  // The handlers go from specific to general. CLI11 derives its help, version and extra-argument
  // exceptions from ParseError, so with ParseError first, --help would end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ExtrasError&) {
    // CLI11's sentence lists them unquoted; name each as the tool names what it was given.
    const std::vector<std::string> extras = app.remaining(true);
    std::string listed;
    for (const std::string& a : extras) listed += (listed.empty() ? "" : ", ") + Engine::Errors::Quoted(a);
    std::string command = ToolName;
    // A CLI::App tests true once it has been parsed, so this adds the chosen command and the
    // message can end "(lumaro-ps3 check --help lists the options)".
    for (const Cli::TCommand& c : commands)
      if (*c.App) command += " " + c.App->get_name();
    throw Engine::Errors::EToolError((extras.size() == 1 ? "unexpected argument " : "unexpected arguments ") + listed +
                                         " (" + command + " --help lists the options)",
                                     Engine::Errors::ExitUsage);
  } catch (const CLI::ParseError& e) {
    throw Engine::Errors::EToolError(e.what(), Engine::Errors::ExitUsage);
  }
  for (const Cli::TCommand& c : commands)
    if (*c.App) return c.Run();
  throw Engine::Errors::EToolError("a command is required: " + names, Engine::Errors::ExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  // The handlers for bad_alloc, std::exception and unknown exceptions leave status as it is, so
  // this starting value is what the process returns after them.
  int status = Engine::Errors::ExitProblems;
  try {
    Forms::Initialization();
    Lumaroprintsys3::Initialization();
    Classes::RegisterClass(Classes::TComponent::StaticClass());
    Classes::RegisterClass(Lumaroprintsys3::TLumaroPrintSys3::StaticClass());
    // The inner try takes every failure of a command, so control still reaches the Finalization
    // calls; the outer one is for start-up and shut-down themselves.
    try {
      status = Run(argc, argv);
      std::cout.flush();
      // Output is buffered, so a full disk may show up only after the flush. A failed stream
      // replaces even a successful status.
      if (!std::cout) {
        PrintError("cannot write standard output");
        status = Engine::Errors::ExitProblems;
      }
    } catch (const Engine::Errors::EToolError& e) {
      PrintError(e.what());
      status = e.ExitCode();
    } catch (const std::bad_alloc&) {
      PrintError("out of memory");
    } catch (const std::exception& e) {
      PrintError(e.what());
    } catch (...) {
      PrintError("unexpected failure");
    }
    // Shut-down runs in the reverse order of start-up.
    Lumaroprintsys3::Finalization();
    Forms::Finalization();
  } catch (const std::exception& e) {
    PrintError(std::string("start-up or shut-down failed: ") + e.what());
    status = Engine::Errors::ExitProblems;
  } catch (...) {
    PrintError("start-up or shut-down failed");
    status = Engine::Errors::ExitProblems;
  }
  return status;
}
