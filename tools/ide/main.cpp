// lumaro-ide: loads design-time packages as an IDE does and lets a person (or a script on
// standard input) put components on a form, run their editors' verbs and edit their properties.
#include "Forms.h"
#include "IdeSession.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"lumaro-ide: a design-time host for component packages, reading commands from standard input "
               "(type help for the list)"};
  int generation = 11;
  app.add_option("-g,--generation", generation, "host generation, which selects the packages it provides")
      ->check(CLI::IsMember({7, 11}))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);

  Forms::Initialization();
  const int rc = Lumaroide::RunSession(std::cin, std::cout, generation, isatty(STDIN_FILENO) != 0);
  Forms::Finalization();
  return rc;
}
