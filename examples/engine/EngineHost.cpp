// A host program of the translator's engine: it checks a translation file and exports its texts
// as a PO file, through the engine's headers alone (no command line of lumaro-ps3's).
//
//   lumaro-engine-example FILE.ini OUT.po
//
// Prints check's report; exit 0 when it found no problem, 1 when it did (the PO is written either
// way), 2 when FILE.ini cannot be read or OUT.po cannot be written.
#include "engine/check/Check.h"
#include "engine/check/Readable.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Exchange.h"
#include "engine/support/Errors.h"
#include "engine/support/Input.h"

#include "FileIO.h"
#include "Forms.h"
#include "LumaroPrintSys3.h"

#include <exception>
#include <iostream>

namespace {

int Run(const std::string& iniPath, const std::string& poPath) {
  const Engine::Input::TInput ini = Engine::Input::ReadInput(iniPath);
  const Engine::CodePage::TCodePage cp(Engine::CodePage::AnsiCodePageOf(iniPath));

  const Engine::Check::TCheckReport report =
      Engine::Check::CheckTranslation(iniPath, ini.Bytes, cp, Engine::Readable::DefaultTexts());
  std::cout << Engine::Check::FormatText(report);

  Engine::Exchange::TExchangeFile po = Engine::Exchange::ExportFile(iniPath, ini.Bytes, cp, nullptr, true);
  po.Language = Engine::CodePage::LanguageOf(iniPath);
  Fileio::WriteWholeFile(poPath, Engine::Exchange::WriteExchange(po, Engine::Exchange::TFormat::Po, iniPath));
  return report.Findings.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lumaro-engine-example FILE.ini OUT.po\n";
    return 2;
  }
  int status = 2;
  Forms::Initialization();
  Lumaroprintsys3::Initialization();
  try {
    status = Run(argv[1], argv[2]);
  } catch (const Engine::Errors::EToolError& e) {
    std::cerr << "lumaro-engine-example: " << e.what() << '\n';
    status = e.ExitCode() == Engine::Errors::ExitUsage ? 2 : 1;
  } catch (const std::exception& e) {
    std::cerr << "lumaro-engine-example: " << e.what() << '\n';
  }
  Lumaroprintsys3::Finalization();
  Forms::Finalization();
  return status;
}
