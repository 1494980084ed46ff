/*
 * Loads one translated text from a string, connects the localizer and prints its version, a text
 * count and BtnOK's shown text.
 */
#include <LumaroPrintSys3.h>

#include <Dxpsres.h>

#include <iostream>

int main() {
  Lumaroprintsys3::TLumaroPrintSys3 localizer(nullptr);
  localizer.LoadFromString("[ExpPrintingSystem3]\r\nsdxBtnOK=Jawohl\r\n");
  localizer.Connect();
  std::cout << "Version " << localizer.Version() << ", "
            << localizer.ClassType().Properties().size() - 4 << " texts, BtnOK shown as "
            << Dxpsres::ShownText(Dxpsres::sdxBtnOK) << '\n';
}
