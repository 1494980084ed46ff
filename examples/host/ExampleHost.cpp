// A small host application: shows the printing library's print dialog, gives a TLumaroPrintSys3
// a few German texts, connects it, and shows the dialog again.
#include "Dxpsdialogs.h"
#include "Forms.h"
#include "LumaroPrintSys3.h"

#include <exception>
#include <iostream>

int main() {
  Forms::Initialization();
  Lumaroprintsys3::Initialization();
  int status = 0;
  try {
    const Dxpsdialogs::TDialogView* print = Dxpsdialogs::FindDialog("print");
    std::cout << "The print dialog as the library shows it:\n" << print->Render() << '\n';

    auto* localizer = new Lumaroprintsys3::TLumaroPrintSys3(Forms::Application);
    localizer->PrintDialogCaption = "Drucken";
    localizer->PrintDialogPrinter = "Drucker";
    localizer->PrintDialogPageRange = "Seitenbereich";
    localizer->PrintDialogCopies = "Exemplare";
    localizer->BtnCancel = "Abbrechen";
    localizer->BtnHelp = "Hilfe";
    localizer->SetConnected(true);

    std::cout << "After connecting a component with six texts changed:\n" << print->Render();
  } catch (const std::exception& e) {
    std::cerr << "lumaro-example-host: " << e.what() << '\n';
    status = 1;
  }
  Lumaroprintsys3::Finalization();
  Forms::Finalization();
  return status;
}
