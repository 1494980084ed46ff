// IDE stand-in: the form designer. It holds the form being designed, puts components on it,
// keeps the selection and offers the selected component's verbs through its editor.
#pragma once

#include "DesignIntf.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Designintf {

// The root of a designed form: a plain container of non-visual components.
class TDesignForm : public Classes::TComponent {
 public:
  explicit TDesignForm(Classes::TComponent* owner) : TComponent(owner) {}
  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }
};

struct TExecutedVerb {
  Classes::TComponent* Component;
  int Index;
};

class TDesigner {
 public:
  // A designer on a new, empty TDesignForm named "Form1" (the class is registered for form files).
  TDesigner();
  // A designer on `form`, which it now owns; the form and what it owns get csDesigning.
  explicit TDesigner(std::unique_ptr<Classes::TComponent> form);
  ~TDesigner();
  TDesigner(const TDesigner&) = delete;
  TDesigner& operator=(const TDesigner&) = delete;

  Classes::TComponent& Form() const noexcept { return *FForm; }
  // Puts another form in place (the old one goes with its components); clears the selection.
  // The new form and what it owns get csDesigning.
  void SetForm(std::unique_ptr<Classes::TComponent> form);

  // A new component of `cls` on the form, with csDesigning, named UniqueName(cls), and selected.
  // Throws what the class's constructor throws (EComponentError for an abstract class).
  Classes::TComponent* CreateComponent(const Classes::TMetaClass& cls);
  // The class name without its leading T, followed by the smallest number from 1 on that no
  // component of the form carries yet: "LumaroPrintSys31".
  AnsiString UniqueName(const Classes::TMetaClass& cls) const;
  // Destroys a component of the form; clears the selection if it was selected.
  void DeleteComponent(Classes::TComponent* component) noexcept;
  // Destroys every component of the form whose class is or descends from one of `classes`.
  void DeleteComponentsOf(std::span<const Classes::TMetaClass* const> classes) noexcept;

  // Selects the form, one of its components, or nothing (nullptr). Throws EComponentError for a
  // component that is neither.
  void Select(Classes::TComponent* component);
  // Selects the form's component of that name (ASCII case ignored), or the form itself. Throws
  // EComponentError when there is none.
  void SelectByName(std::string_view name);
  Classes::TComponent* Selection() const noexcept { return FSelection; }

  // A new editor for the selection. Throws EComponentError when nothing is selected.
  std::unique_ptr<TComponentEditor> CreateEditor();
  // The selection's verbs as menu entries, prepared by its editor.
  std::vector<TMenuItem> Verbs();
  // Runs verb `index` of the selection's editor. Throws EComponentError for an index outside
  // the editor's verbs or when nothing is selected; lets the editor's exceptions through.
  void ExecuteVerb(int index);

  // Marks the form as changed (for editors that change the component they edit).
  void Modified() noexcept { ++FModifiedCount; }
  int ModifiedCount() const noexcept { return FModifiedCount; }

  // Verb history, kept by TComponentEditor::ExecuteVerb.
  void NoteVerbExecuted(Classes::TComponent* component, int index) { FExecutedVerbs.push_back({component, index}); }
  const std::vector<TExecutedVerb>& ExecutedVerbs() const noexcept { return FExecutedVerbs; }

 private:
  std::unique_ptr<Classes::TComponent> FForm;
  Classes::TComponent* FSelection = nullptr;
  int FModifiedCount = 0;
  std::vector<TExecutedVerb> FExecutedVerbs;
};

}  // namespace Designintf
