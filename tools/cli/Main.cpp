// lumaro-ps3: the translator's tool for TLumaroPrintSys3 translation files.
#include "Forms.h"
#include "LumaroPrintSys3.h"
#include "Ps3Commands.h"
#include "Ps3Errors.h"
#include "Ps3ExchangeCommands.h"

#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>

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

std::optional<std::string> Given(const CLI::Option* option, const std::string& value) {
  return option->count() ? std::optional<std::string>(value) : std::nullopt;
}

int Run(int argc, char** argv) {
  CLI::App app{"Translation files of the printing library's 1096 texts, as TLumaroPrintSys3 reads them.", ToolName};
  app.set_version_flag("--version", std::string(ToolName) + " " LUMARO_PS3_VERSION, "Print the version and exit");
  app.require_subcommand(1);
  std::string outPath, file, codePage = "windows-1252", dialog, from, to;
  bool force = false, json = false, tsv = false;

  CLI::App* tmpl =
      app.add_subcommand("template", "Write a complete translation file with the texts of a new component");
  CLI::Option* tmplOut =
      tmpl->add_option("-o,--output", outPath, "Write to FILE (replaced atomically) instead of standard output")
          ->type_name("FILE");
  tmpl->add_flag("--force", force, "Replace FILE when it exists");

  CLI::App* check = app.add_subcommand(
      "check", "Read FILE as the component reads it: statistics per catalogue area, then every problem with its line");
  check->add_option("FILE", file, "The translation file")->required()->type_name("");
  check->add_flag("--json", json, "Print the findings as JSON");
  check->add_option("--codepage", codePage, "The file's code page (iconv name)")
      ->capture_default_str()
      ->type_name("CP");

  CLI::App* update = app.add_subcommand(
      "update", "Add every missing key with the text a new component holds, keeping all else the file holds");
  update->add_option("FILE", file, "The translation file")->required()->type_name("");

  CLI::App* apply = app.add_subcommand(
      "apply", "Load FILE into a component, connect it, and show the library's dialogs before and after");
  apply->add_option("FILE", file, "The translation file")->required()->type_name("");
  CLI::Option* applyDialog =
      apply->add_option("--dialog", dialog, "Show only this window (print, pagesetup, zoom, menu, ...)")->type_name("NAME");
  std::string area;
  bool all = false;
  CLI::Option* applyArea =
      apply->add_option("--area", area, "Show the windows with the texts of this catalogue area (number or heading)")
          ->type_name("NAME");
  CLI::Option* applyAll = apply->add_flag("--all", all, "Show every window of the library");
  applyDialog->excludes(applyArea)->excludes(applyAll);
  applyArea->excludes(applyAll);
  apply->add_option("--codepage", codePage, "The code page of the texts (iconv name)")
      ->capture_default_str()
      ->type_name("CP");

  CLI::App* convert = app.add_subcommand(
      "convert", "Re-encode a translation file; a character the target lacks stops it, and nothing is written");
  convert->add_option("--from", from, "The code page of IN (iconv name, e.g. UTF-8, UTF-16)")
      ->required()
      ->type_name("CP");
  convert->add_option("--to", to, "The code page to write (iconv name, e.g. WINDOWS-1252)")
      ->required()
      ->type_name("CP");
  convert->add_option("IN", file, "The file to convert")->required()->type_name("");
  CLI::Option* convertOut =
      convert->add_option("-o,--output", outPath, "Write to OUT (replaced atomically) instead of standard output")
          ->type_name("OUT");

  CLI::App* form =
      app.add_subcommand("form",
                         "Show the TLumaroPrintSys3 of a stored form: whether it connects and the texts it applies;\n"
                         "with --from-ini, write a form holding a connected TLumaroPrintSys3 with a file's texts");
  form->add_option("FILE", file, "The stored form (.dfm form text)")->type_name("");
  std::string iniPath;
  CLI::Option* fromIni =
      form->add_option("--from-ini", iniPath, "Make a form of this translation file")->type_name("FILE.ini");
  CLI::Option* formOut =
      form->add_option("-o,--output", outPath, "With --from-ini: write the form to FORM (replaced atomically)")
          ->type_name("FORM");
  form->add_option("--codepage", codePage, "The code page of the texts (iconv name)")
      ->capture_default_str()
      ->type_name("CP");
  fromIni->excludes(form->get_option("FILE"));
  formOut->needs(fromIni);

  CLI::App* catalogue =
      app.add_subcommand("catalogue", "List position, property, resource identifier, INI key and area of every text");
  catalogue->add_flag("--tsv", tsv, "Tab-separated values with a header line");

  Ps3exchange::TExchangeCommands exchange(app);

  app.footer(
      "Exit status: 0 done (check: no problems); 1 problems found, or the content refused (nothing written);\n"
      "2 wrong arguments, or a file that cannot be read.\n"
      "Run `lumaro-ps3 COMMAND --help` for a command's options.");
  tmpl->footer("Exit status: 0 written; 2 FILE exists (without --force) or wrong arguments; 1 FILE cannot be written.");
  check->footer(
      "Findings name line and key: unknown keys (with the nearest catalogue key), keys differing only in letter\n"
      "case, duplicates, accelerator marks '&' and Format placeholders (%s, %d, %0:s, ...) differing from the\n"
      "default, white space at the ends, lines that mean nothing, byte-order marks, UTF-16, UTF-8 in an 8-bit\n"
      "file, bytes the code page does not define, a missing section or catalogue keys in another section.\n"
      "Exit status: 0 no problems; 1 problems found; 2 the file cannot be read or wrong arguments.");
  update->footer(
      "Exit status: 0 updated; 1 refused (a UTF-16 file or one with a byte-order mark: convert it first) or\n"
      "FILE cannot be written; 2 FILE cannot be read or wrong arguments.");
  apply->footer(
      "Exit status: 0 shown; 1 refused (the component would read nothing of FILE); 2 FILE cannot be read,\n"
      "an unknown dialog or wrong arguments.");
  convert->footer(
      "An invalid input sequence or a character the target lacks stops the conversion with its line, column\n"
      "and key, and nothing is written. A byte-order mark at the start of IN is dropped.\n"
      "Exit status: 0 converted; 1 not convertible, or OUT cannot be written; 2 IN cannot be read, an unknown\n"
      "code page or wrong arguments.");
  catalogue->footer("Exit status: 0 listed; 2 wrong arguments.");
  form->footer(
      "Exit status: 0 done; 1 the form holds no TLumaroPrintSys3, FILE.ini is refused or FORM cannot be written;\n"
      "2 a file cannot be read (or is no valid form) or wrong arguments.");

  // CLI11 would say "a subcommand is required" for both; name the commands instead.
  std::string names;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands({})) {
    known = known || (argc > 1 && sub->get_name() == argv[1]);
    names += (names.empty() ? "" : ", ") + sub->get_name();
  }
  if (argc < 2 || (argv[1][0] != '-' && !known)) {
    PrintError(argc < 2 ? "a command is required: " + names
                        : "unknown command \"" + std::string(argv[1]) + "\": the commands are " + names);
    std::cerr << "Run with --help for more information.\n";
    return Ps3errors::ExitUsage;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    PrintError(e.what());
    std::cerr << "Run with --help for more information.\n";
    return Ps3errors::ExitUsage;
  }

  if (const std::optional<int> status = exchange.Run()) return *status;
  if (*tmpl) return Ps3commands::Template(Given(tmplOut, outPath), force);
  if (*check) return Ps3commands::Check(file, json, codePage);
  if (*update) return Ps3commands::Update(file);
  if (*apply) return Ps3commands::Apply(file, Given(applyDialog, dialog), codePage, Given(applyArea, area), all);
  if (*convert) return Ps3commands::Convert(from, to, file, Given(convertOut, outPath));
  if (*form) {
    if (fromIni->count()) return Ps3commands::FormFromIni(iniPath, Given(formOut, outPath));
    if (file.empty()) {
      PrintError("form: a FORM file or --from-ini FILE.ini is required");
      std::cerr << "Run with --help for more information.\n";
      return Ps3errors::ExitUsage;
    }
    return Ps3commands::FormShow(file, codePage);
  }
  return Ps3commands::Catalogue(tsv);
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
