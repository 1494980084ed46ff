// lumaro-ps3: the translator's tool for TLumaroPrintSys3 translation files.
#include "Forms.h"
#include "LumaroPrintSys3.h"
#include "Ps3Commands.h"
#include "Ps3Edit.h"
#include "Ps3Errors.h"
#include "Ps3ExchangeCommands.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* ToolName = "lumaro-ps3";

void PrintError(std::string message) {
  // Platform messages begin with a capital ("Cannot open file ..."); ours continue "lumaro-ps3: ".
  if (!message.empty() && message[0] >= 'A' && message[0] <= 'Z' &&
      !(message.size() > 1 && message[1] >= 'A' && message[1] <= 'Z'))
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  std::cout.flush();
  std::cerr << ToolName << ": " << message << '\n';
}

// The commands in the order --help lists them. A new command is one function that adds it (see
// Ps3Cli.h) and one entry here, one a line.
// clang-format off
constexpr Ps3cli::TAddCommand Commands[] = {
    Ps3commands::TemplateCommand,
    Ps3commands::CheckCommand,
    Ps3commands::UpdateCommand,
    Ps3commands::ApplyCommand,
    Ps3commands::PreviewCommand,
    Ps3edit::EditCommand,
    Ps3commands::ConvertCommand,
    Ps3commands::FormCommand,
    Ps3commands::CatalogueCommand,
    Ps3exchange::ExportCommand,
    Ps3exchange::ImportCommand,
    Ps3exchange::PretranslateCommand,
};
// clang-format on

int Run(int argc, char** argv) {
  CLI::App app{"Translation files of the printing library's 1096 texts, as TLumaroPrintSys3 reads them.", ToolName};
  app.set_version_flag("--version", std::string(ToolName) + " " LUMARO_PS3_VERSION, "Print the version and exit");
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done (check: no problems); 1 problems found, or the content refused (nothing written);\n"
      "2 wrong arguments, or a file that cannot be read.\n"
      "Run `lumaro-ps3 COMMAND --help` for a command's options.");
  std::vector<Ps3cli::TCommand> commands;
  for (const Ps3cli::TAddCommand add : Commands) commands.push_back(add(app));

  // CLI11 would say "a subcommand is required" for both; name the commands instead.
  std::string names;
  bool known = false;
  for (const Ps3cli::TCommand& c : commands) {
    known = known || (argc > 1 && c.App->get_name() == argv[1]);
    names += (names.empty() ? "" : ", ") + c.App->get_name();
  }
  if (argc < 2 || (argv[1][0] != '-' && !known))
    throw Ps3errors::EToolError(argc < 2
                                    ? "a command is required: " + names
                                    : "unknown command " + Ps3errors::Quoted(argv[1]) + ": the commands are " + names,
                                Ps3errors::ExitUsage);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    throw Ps3errors::EToolError(e.what(), Ps3errors::ExitUsage);
  }
  for (const Ps3cli::TCommand& c : commands)
    if (*c.App) return c.Run();
  throw Ps3errors::EToolError("a command is required: " + names, Ps3errors::ExitUsage);
}

}  // namespace

int main(int argc, char** argv) {
  int status = Ps3errors::ExitProblems;
  try {
    Forms::Initialization();
    Lumaroprintsys3::Initialization();
    Classes::RegisterClass(Classes::TComponent::StaticClass());
    Classes::RegisterClass(Lumaroprintsys3::TLumaroPrintSys3::StaticClass());
    try {
      status = Run(argc, argv);
      std::cout.flush();
      if (!std::cout) {
        PrintError("cannot write standard output");
        status = Ps3errors::ExitProblems;
      }
    } catch (const Ps3errors::EToolError& e) {
      PrintError(e.what());
      status = e.ExitCode();
    } catch (const Classes::EFOpenError& e) {
      PrintError(e.what());
      status = Ps3errors::ExitUsage;
    } catch (const std::bad_alloc&) {
      PrintError("out of memory");
    } catch (const std::exception& e) {
      PrintError(e.what());
    } catch (...) {
      PrintError("unexpected failure");
    }
    Lumaroprintsys3::Finalization();
    Forms::Finalization();
  } catch (const std::exception& e) {
    PrintError(std::string("start-up or shut-down failed: ") + e.what());
    status = Ps3errors::ExitProblems;
  } catch (...) {
    PrintError("start-up or shut-down failed");
    status = Ps3errors::ExitProblems;
  }
  return status;
}
