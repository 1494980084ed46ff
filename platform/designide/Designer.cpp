/*
 * Owns the form being designed and tracks the selection through a bare pointer, which SetForm and
 * DeleteComponent clear before the object behind it is destroyed. New components are created with
 * the form as owner, and that ownership decides what may be deleted. Verbs and ExecuteVerb each
 * build a fresh editor for the current selection and drop it on return.
 */
#include "Designer.h"

#include <algorithm>
#include <string>

namespace Designintf {

namespace {
// Recurses through owned components, so nested ones at any depth are marked too.
void MarkDesigning(Classes::TComponent& component) {
  component.SetState(Classes::csDesigning, true);
  for (int i = 0; i < component.ComponentCount(); ++i) MarkDesigning(*component.Components(i));
}
}  // namespace

const Classes::TMetaClass& TDesignForm::StaticClass() {
  static const Classes::TMetaClass meta(
      "TDesignForm", &TComponent::StaticClass(),
      [](Classes::TComponent* owner) -> Classes::TComponent* { return new TDesignForm(owner); }, {});
  return meta;
}

TDesigner::TDesigner() : TDesigner(std::make_unique<TDesignForm>(nullptr)) {
  Classes::RegisterClass(TDesignForm::StaticClass());
  FForm->SetName("Form1");
}

TDesigner::TDesigner(std::unique_ptr<Classes::TComponent> form) : FForm(std::move(form)) { MarkDesigning(*FForm); }

TDesigner::~TDesigner() = default;

void TDesigner::SetForm(std::unique_ptr<Classes::TComponent> form) {
  MarkDesigning(*form);
  // The old form is destroyed by the assignment below, and the selection may point into it.
  FSelection = nullptr;
  FForm = std::move(form);
}

AnsiString TDesigner::UniqueName(const Classes::TMetaClass& cls) const {
  std::string base = cls.ClassName();
  // A one-letter class name is kept whole, so stripping cannot leave the base empty. With Foo1 and
  // Foo3 on the form, class TFoo gets Foo2.
  if (base.size() > 1 && (base[0] == 'T' || base[0] == 't')) base.erase(0, 1);
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    if (!FForm->FindComponent(name)) return name;
  }
}

Classes::TComponent* TDesigner::CreateComponent(const Classes::TMetaClass& cls) {
  // The smart pointer holds the component until it is named, so a throw before then destroys it
  // and leaves the selection unchanged.
  std::unique_ptr<Classes::TComponent> component(cls.Create(FForm.get()));
  component->SetState(Classes::csDesigning, true);
  component->SetName(UniqueName(cls));
  FSelection = component.get();
  return component.release();  // the form owns it
}

void TDesigner::DeleteComponent(Classes::TComponent* component) noexcept {
  // Null, the form itself and components with another owner are ignored.
  if (!component || component->Owner() != FForm.get()) return;
  if (FSelection == component) FSelection = nullptr;
  delete component;
}

void TDesigner::DeleteComponentsOf(std::span<const Classes::TMetaClass* const> classes) noexcept {
  // Runs backwards because each deletion shortens the list; counting up would skip the entry that
  // moves into the gap.
  for (int i = FForm->ComponentCount() - 1; i >= 0; --i) {
    Classes::TComponent* c = FForm->Components(i);
    for (const Classes::TMetaClass* cls : classes) {
      if (c->ClassType().InheritsFrom(*cls)) {
        DeleteComponent(c);
        // The component is gone, so it must not be tested against further classes.
        break;
      }
    }
  }
}

void TDesigner::Select(Classes::TComponent* component) {
  if (component && component != FForm.get() && component->Owner() != FForm.get())
    throw Classes::EComponentError(AnsiString("cannot select ") + component->Name().str() + ": it is not on the form " +
                                   FForm->Name().str());
  FSelection = component;
}

void TDesigner::SelectByName(std::string_view name) {
  // Components are searched first, so one that shares the form's name wins over the form.
  if (Classes::TComponent* c = FForm->FindComponent(name)) {
    FSelection = c;
    return;
  }
  if (!name.empty() && Sysutils::SameText(FForm->Name().str(), name)) {
    FSelection = FForm.get();
    return;
  }
  throw Classes::EComponentError(AnsiString("the form has no component named ") + name);
}

std::unique_ptr<TComponentEditor> TDesigner::CreateEditor() {
  if (!FSelection) throw Classes::EComponentError("no component is selected");
  return GetComponentEditor(FSelection, this);
}

std::vector<TMenuItem> TDesigner::Verbs() {
  std::unique_ptr<TComponentEditor> editor = CreateEditor();
  std::vector<TMenuItem> items;
  const int count = editor->GetVerbCount();
  for (int i = 0; i < count; ++i) {
    TMenuItem item{editor->GetVerb(i)};
    editor->PrepareItem(i, item);
    items.push_back(std::move(item));
  }
  return items;
}

void TDesigner::ExecuteVerb(int index) {
  std::unique_ptr<TComponentEditor> editor = CreateEditor();
  // Checked against the editor just built, since the selection may have changed since Verbs was
  // called.
  if (index < 0 || index >= editor->GetVerbCount())
    throw Classes::EComponentError(AnsiString("the editor of ") + FSelection->Name().str() + " has no verb " +
                                   std::to_string(index));
  editor->ExecuteVerb(index);
}

}  // namespace Designintf
