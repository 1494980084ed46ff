/*
 * Maps component classes to editor factories through one list, where each entry carries the group
 * that was current when it was added. Lookup climbs from the component's class through its
 * ancestors. Freeing a group erases its entries, so an older registration they had overridden
 * takes effect again.
 */
#include "DesignIntf.h"

#include "Designer.h"

#include <algorithm>
#include <vector>

namespace Designintf {

void TComponentEditor::Edit() {
  if (GetVerbCount() > 0) ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int index) {
  if (FDesigner) FDesigner->NoteVerbExecuted(FComponent, index);
}

AnsiString TComponentEditor::GetVerb(int) const { return {}; }

int TComponentEditor::GetVerbCount() const { return 0; }

void TComponentEditor::PrepareItem(int, TMenuItem&) {}

namespace {
struct TEditorRegistration {
  const Classes::TMetaClass* ComponentClass;
  TComponentEditorClass EditorClass;
  int Group;
};

std::vector<TEditorRegistration>& Registrations() {
  static std::vector<TEditorRegistration> registrations;
  return registrations;
}

int CurrentGroup = 0;
int LastGroup = 0;
}  // namespace

void RegisterComponentEditor(const Classes::TMetaClass& componentClass, TComponentEditorClass editorClass) {
  Registrations().push_back({&componentClass, editorClass, CurrentGroup});
}

TComponentEditorClass FindComponentEditor(const Classes::TMetaClass& componentClass) noexcept {
  const auto& all = Registrations();
  for (const Classes::TMetaClass* cls = &componentClass; cls; cls = cls->ClassParent()) {
    // The backward search lets the latest entry for a class win. Each class is tried before its
    // parent, so an old entry for a descendant still beats a newer one for its ancestor.
    auto it =
        std::find_if(all.rbegin(), all.rend(), [&](const TEditorRegistration& r) { return r.ComponentClass == cls; });
    if (it != all.rend()) return it->EditorClass;
  }
  return nullptr;
}

std::unique_ptr<TComponentEditor> GetComponentEditor(Classes::TComponent* component, TDesigner* designer) {
  if (TComponentEditorClass editorClass = FindComponentEditor(component->ClassType()))
    return editorClass(component, designer);
  return std::make_unique<TDefaultEditor>(component, designer);
}

// LastGroup only grows, so freed numbers are not reused: after groups 1 and 2, the next is 3 even
// if 2 was freed and 0 is current.
int NewEditorGroup() noexcept { return CurrentGroup = ++LastGroup; }

int CurrentEditorGroup() noexcept { return CurrentGroup; }

void SetCurrentEditorGroup(int group) noexcept { CurrentGroup = group; }

void FreeEditorGroup(int group) noexcept {
  auto& all = Registrations();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const TEditorRegistration& r) { return r.Group == group; }),
            all.end());
}

}  // namespace Designintf
