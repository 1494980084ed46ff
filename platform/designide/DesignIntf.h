// IDE stand-in, unit DesignIntf: component editors, the context-menu commands ("verbs") the
// designer offers for a selected component, and their registration by class.
#pragma once

#include "Classes.h"

#include <memory>

namespace Designintf {

using System::AnsiString;

class TDesigner;

// A context-menu entry as the designer shows it; PrepareItem may change it before it is shown.
struct TMenuItem {
  AnsiString Caption;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
};

// Edits one component in a designer. The designer creates an editor when it needs one and drops
// it afterwards, so an editor keeps no state between calls.
class TComponentEditor {
 public:
  // `designer` may be nullptr (an editor used outside a designer).
  TComponentEditor(Classes::TComponent* component, TDesigner* designer) noexcept
      : FComponent(component), FDesigner(designer) {}
  virtual ~TComponentEditor() = default;
  TComponentEditor(const TComponentEditor&) = delete;
  TComponentEditor& operator=(const TComponentEditor&) = delete;

  Classes::TComponent* Component() const noexcept { return FComponent; }
  TDesigner* Designer() const noexcept { return FDesigner; }

  // A double click on the component: runs verb 0 when there is one, else nothing.
  virtual void Edit();
  // Runs verb `index`. This one does nothing but tell the designer (if any) that it ran, for
  // its verb history; editors call it before their own work.
  virtual void ExecuteVerb(int index);
  // The caption of verb `index`: here always empty.
  virtual AnsiString GetVerb(int index) const;
  // How many verbs the editor has: here 0.
  virtual int GetVerbCount() const;
  // Adjusts the menu entry of verb `index` before it is shown; here it leaves it as it is.
  virtual void PrepareItem(int index, TMenuItem& item);

 private:
  Classes::TComponent* FComponent;
  TDesigner* FDesigner;
};

// The editor of a component whose class has none registered: no verbs.
class TDefaultEditor : public TComponentEditor {
 public:
  using TComponentEditor::TComponentEditor;
};

// An editor class: creates an editor of that class for a component.
using TComponentEditorClass = std::unique_ptr<TComponentEditor> (*)(Classes::TComponent* component,
                                                                    TDesigner* designer);

template <class TEditor>
std::unique_ptr<TComponentEditor> CreateEditorOf(Classes::TComponent* component, TDesigner* designer) {
  return std::make_unique<TEditor>(component, designer);
}

// The editor class of TEditor, as RegisterComponentEditor takes it.
template <class TEditor>
inline constexpr TComponentEditorClass EditorClass = &CreateEditorOf<TEditor>;

// Components of `componentClass` and of its descendants get editors of `editorClass`, unless a
// descendant has one of its own. A later registration for the same class replaces an earlier one.
// The registration belongs to the current editor group.
void RegisterComponentEditor(const Classes::TMetaClass& componentClass, TComponentEditorClass editorClass);

// The editor class registered for the class or its nearest ancestor that has one; nullptr if none.
TComponentEditorClass FindComponentEditor(const Classes::TMetaClass& componentClass) noexcept;

// An editor for `component`: of its registered editor class, else a TDefaultEditor.
std::unique_ptr<TComponentEditor> GetComponentEditor(Classes::TComponent* component, TDesigner* designer);

// Editor groups: an IDE opens a group before it calls a package's Register procedures and frees it
// when the package goes, which removes the editor registrations made in it. Group 0 is the
// IDE's own and is current at start.
int NewEditorGroup() noexcept;  // a new group, now current
int CurrentEditorGroup() noexcept;
void SetCurrentEditorGroup(int group) noexcept;
void FreeEditorGroup(int group) noexcept;

}  // namespace Designintf
