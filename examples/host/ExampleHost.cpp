// A small host application: shows the printing library's print dialog, gives a TLumaroPrintSys3
// a few German texts, connects it, and shows the dialog again. Given a translation file, it loads
// that file into the component instead, and tells a file it loaded from one that is not there
// (the component reads no texts from a missing file and keeps the ones it has).
#include "Dxpsdialogs.h"
#include "Dxpsres.h"
#include "Forms.h"
#include "LumaroPrintSys3.h"

#include <exception>
#include <filesystem>
#include <iostream>
#include <system_error>

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: lumaro-example-host [FILE.ini]\n";
    return 2;
  }
  Forms::Initialization();
  Lumaroprintsys3::Initialization();
  int status = 0;
  try {
    auto* localizer = new Lumaroprintsys3::TLumaroPrintSys3(Forms::Application);
    if (argc == 2) {
      std::error_code error;
      if (!std::filesystem::is_regular_file(argv[1], error)) {
        std::cerr << "lumaro-example-host: " << argv[1] << " is no file: nothing loaded, the library keeps its texts\n";
        status = 1;
      } else {
        localizer->LoadFromFile(argv[1]);
        localizer->SetConnected(true);
        // As on screen: the accelerator marks dropped.
        std::cout << "loaded " << argv[1] << "; the library now shows "
                  << Dxpsdialogs::StripAccelerator(Dxpsres::ShownText(Dxpsres::sdxBtnCancel).str()) << " and "
                  << Dxpsdialogs::StripAccelerator(Dxpsres::ShownText(Dxpsres::sdxBtnHelp).str()) << '\n';
      }
    } else {
      const Dxpsdialogs::TDialogView* print = Dxpsdialogs::FindDialog("print");
      std::cout << "The print dialog as the library shows it:\n" << print->Render() << '\n';
      localizer->PrintDialogCaption = "Drucken";
      localizer->PrintDialogPrinter = "Drucker";
      localizer->PrintDialogPageRange = "Seitenbereich";
      localizer->PrintDialogCopies = "Exemplare";
      localizer->BtnCancel = "Abbrechen";
      localizer->BtnHelp = "Hilfe";
      localizer->SetConnected(true);
      std::cout << "After connecting a component with six texts changed:\n" << print->Render();
    }
  } catch (const std::exception& e) {
    std::cerr << "lumaro-example-host: " << e.what() << '\n';
    status = 1;
  }
  Lumaroprintsys3::Finalization();
  Forms::Finalization();
  return status;
}
