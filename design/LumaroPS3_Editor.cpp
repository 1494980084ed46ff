/*
 * Offers two verbs on the component in the form designer: GetVerbCount and GetVerb describe them,
 * and ExecuteVerb runs the chosen one by index. Each verb sets up a file dialog through Prepare,
 * shows it and passes the chosen name to the component's own load or save.
 */
#include "LumaroPS3_Editor.h"

#include "Dialogs.h"
#include "LumaroPrintSys3.h"

#include <memory>

namespace Lumarops3_editor {

namespace {
// Settings shared by both verbs' dialogs; Options replaces the dialog's defaults as a whole.
void Prepare(Dialogs::TOpenDialog& dialog, Dialogs::TOpenOptions options, const char* title) {
  dialog.SetDefaultExt("ini");
  dialog.SetFilter(IniFileFilter);
  // The filter index is 1-based, so 1 preselects the INI entry.
  dialog.SetFilterIndex(1);
  dialog.SetOptions(options);
  dialog.SetTitle(title);
}
}  // namespace

void TLumaroPS3_Editor::ExecuteVerb(int index) {
  TComponentEditor::ExecuteVerb(index);
  switch (index) {
    case 0:
      LoadFromFile();
      break;
    case 1:
      SaveToFile();
      break;
    default:
      break;
  }
}

AnsiString TLumaroPS3_Editor::GetVerb(int index) const {
  switch (index) {
    case 0:
      return "Load strings from Ini File...";
    case 1:
      return "Save strings to Ini File...";
    default:
      return {};
  }
}

// Keep this in step with the cases of GetVerb and ExecuteVerb: indexes 0 and 1.
int TLumaroPS3_Editor::GetVerbCount() const { return 2; }

void TLumaroPS3_Editor::LoadFromFile() {
  // unique_ptr frees the dialog even when Execute or the load throws.
  auto dialog = std::make_unique<Dialogs::TOpenDialog>(nullptr);
  Prepare(*dialog,
          {Dialogs::ofExtensionDifferent, Dialogs::ofPathMustExist, Dialogs::ofFileMustExist, Dialogs::ofEnableSizing},
          "Load strings from file...");
  // The cast relies on Register tying this editor to TLumaroPrintSys3; a cancelled dialog changes
  // nothing.
  if (dialog->Execute()) static_cast<Lumaroprintsys3::TLumaroPrintSys3*>(Component())->LoadFromFile(dialog->FileName());
}

void TLumaroPS3_Editor::SaveToFile() {
  auto dialog = std::make_unique<Dialogs::TSaveDialog>(nullptr);
  Prepare(
      *dialog,
      {Dialogs::ofOverwritePrompt, Dialogs::ofExtensionDifferent, Dialogs::ofPathMustExist, Dialogs::ofEnableSizing},
      "Save strings to file...");
  if (dialog->Execute()) static_cast<Lumaroprintsys3::TLumaroPrintSys3*>(Component())->SaveToFile(dialog->FileName());
}

void Register() {
  Designintf::RegisterComponentEditor(Lumaroprintsys3::TLumaroPrintSys3::StaticClass(),
                                      Designintf::EditorClass<TLumaroPS3_Editor>);
}

}  // namespace Lumarops3_editor
