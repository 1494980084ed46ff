// Unit LumaroPS3_Editor: the component editor of TLumaroPrintSys3. Its two verbs load the
// component's texts from a translation file and save them to one, each through a file dialog.
#pragma once

#include "DesignIntf.h"

namespace Lumarops3_editor {

using System::AnsiString;

class TLumaroPS3_Editor : public Designintf::TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;

  // The base's ExecuteVerb first; then verb 0 runs LoadFromFile, verb 1 SaveToFile, any other
  // index nothing more.
  void ExecuteVerb(int index) override;
  // Verb 0 "Load strings from Ini File...", verb 1 "Save strings to Ini File...", else empty.
  AnsiString GetVerb(int index) const override;
  // Always 2.
  int GetVerbCount() const override;

  // Asks for a file with a TOpenDialog (no owner; DefaultExt "ini"; the four-entry filter, index
  // 1; Options exactly {ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofEnableSizing};
  // Title "Load strings from file...") and, if one was chosen, loads it into the edited
  // component (a TLumaroPrintSys3) with its LoadFromFile. The component is not connected and the
  // designer is not told of a change. Exceptions of the dialog and of LoadFromFile pass through.
  void LoadFromFile();
  // Likewise with a TSaveDialog (Options exactly {ofOverwritePrompt, ofExtensionDifferent,
  // ofPathMustExist, ofEnableSizing}; Title "Save strings to file...") and SaveToFile.
  void SaveToFile();
};

// The filter both dialogs offer.
inline constexpr const char* IniFileFilter =
    "INI Files (*.ini)|*.ini|LNG Files (*.lng)|*.lng|ASCII Text Files (*.txt)|*.txt|All files (*.*)|*.*";

// Registers TLumaroPS3_Editor as the component editor of TLumaroPrintSys3, and nothing else.
void Register();

}  // namespace Lumarops3_editor
