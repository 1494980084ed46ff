/*
 * Builds the run-time class descriptions that let code find, create and edit objects by name, and
 * keeps the ownership tree of components. A description gathers its ancestors' property rows and
 * its own, then indexes them by name. Descriptions are static objects made on the first
 * StaticClass call, and the registry maps class names to them. Both lookups store views and
 * pointers rather than copies, so the names, rows and descriptions must outlive them. Ownership is
 * held at both ends, in the owner's list and the component's FOwner, which InsertComponent and
 * RemoveComponent change together.
 */
#include "Classes.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace Classes {

namespace {
// Case-insensitive hashing over the original spelling, so a look-up needs no lowered copy.
struct TCaseless {
  using is_transparent = void;
  // Names that the equality below accepts must hash alike, so TextHash has to ignore case exactly
  // as SameText does, or look-ups miss.
  std::size_t operator()(std::string_view s) const noexcept { return Sysutils::TextHash(s); }
  bool operator()(std::string_view a, std::string_view b) const noexcept { return Sysutils::SameText(a, b); }
};
}  // namespace

struct TMetaClass::TIndex {
  std::unordered_map<std::string_view, const TPropInfo*, TCaseless, TCaseless> ByName;
};

TMetaClass::TMetaClass(const char* className, const TMetaClass* parent, TCreate create,
                       std::span<const TPropInfo> ownProperties)
    : FClassName(className), FParent(parent), FCreate(create), FIndex(std::make_unique<TIndex>()) {
  // The parent's list already holds its own ancestors' rows, so one copy brings in the whole
  // chain.
  if (parent) FProperties.assign(parent->FProperties.begin(), parent->FProperties.end());
  for (const TPropInfo& p : ownProperties) FProperties.push_back(&p);
  FNames.reserve(FProperties.size());
  for (const TPropInfo* p : FProperties) FNames.emplace_back(p->Name);
  FIndex->ByName.reserve(FProperties.size());
  // emplace keeps the first entry, so when names clash the ancestor's row is the one found, while
  // FProperties still lists both.
  for (const TPropInfo* p : FProperties) FIndex->ByName.emplace(p->Name, p);
}

TMetaClass::~TMetaClass() = default;

bool TMetaClass::InheritsFrom(const TMetaClass& ancestor) const noexcept {
  // The walk starts at this class, so a class inherits from itself. Descriptions are compared by
  // address, not by name.
  for (const TMetaClass* c = this; c; c = c->FParent)
    if (c == &ancestor) return true;
  return false;
}

TComponent* TMetaClass::Create(TComponent* owner) const {
  if (!FCreate) throw EComponentError(AnsiString("cannot create an instance of abstract class ") + FClassName);
  return FCreate(owner);
}

const TPropInfo* TMetaClass::FindProperty(std::string_view name) const noexcept {
  auto it = FIndex->ByName.find(name);
  return it == FIndex->ByName.end() ? nullptr : it->second;
}

// Clashing names share one index entry: three rows of which two clash give 2 against 3, hence
// false.
bool TMetaClass::PropertyNamesUnique() const noexcept { return FIndex->ByName.size() == FProperties.size(); }

namespace {
std::unordered_map<std::string_view, const TMetaClass*, TCaseless, TCaseless>& Registry() {
  // Being local, the map is built on first use, so static initializers elsewhere can register
  // classes whatever order they run in.
  static std::unordered_map<std::string_view, const TMetaClass*, TCaseless, TCaseless> registry;
  return registry;
}
}  // namespace

void RegisterClass(const TMetaClass& cls) { Registry().emplace(cls.ClassName(), &cls); }

void UnRegisterClass(const TMetaClass& cls) {
  auto it = Registry().find(cls.ClassName());
  // The address test matters when a second class of the same name was turned away: unregistering
  // that one must not remove the first.
  if (it != Registry().end() && it->second == &cls) Registry().erase(it);
}

const TMetaClass* GetClass(std::string_view className) noexcept {
  auto it = Registry().find(className);
  return it == Registry().end() ? nullptr : it->second;
}

const TMetaClass& FindClass(std::string_view className) {
  if (const TMetaClass* c = GetClass(className)) return *c;
  throw EClassNotFound(AnsiString("class ") + className + " not found");
}

const TMetaClass& TPersistent::StaticClass() {
  static const TMetaClass meta("TPersistent", nullptr, nullptr, {});
  return meta;
}

namespace {
// The casts in these accessors are unchecked. They hold because the rows sit in TComponent's
// table, which only it and its descendants inherit.
AnsiString GetName(const TPersistent& o) { return static_cast<const TComponent&>(o).Name(); }
void SetNameProp(TPersistent& o, const AnsiString& v) { static_cast<TComponent&>(o).SetName(v); }
std::int64_t GetTag(const TPersistent& o) { return static_cast<const TComponent&>(o).Tag(); }
void SetTagProp(TPersistent& o, std::int64_t v) { static_cast<TComponent&>(o).SetTag(v); }

// Name is written in an object's header line, not as a property line; hence not stored.
const TPropInfo ComponentProps[] = {
    {.Name = "Name", .Kind = TTypeKind::tkString, .GetStr = &GetName, .SetStr = &SetNameProp, .Stored = false},
    {.Name = "Tag", .Kind = TTypeKind::tkInteger, .GetOrd = &GetTag, .SetOrd = &SetTagProp, .HasDefault = true},
};
}  // namespace

const TMetaClass& TComponent::StaticClass() {
  static const TMetaClass meta(
      "TComponent", &TPersistent::StaticClass(), [](TComponent* owner) -> TComponent* { return new TComponent(owner); },
      ComponentProps);
  return meta;
}

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() { DestroyAndLeaveOwner(); }

void TComponent::DestroyAndLeaveOwner() noexcept {
  FComponentState |= csDestroying;
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Detaching first clears the child's FOwner, so its destructor does not call back into this
    // list. The loop then reads the list afresh, as a destructor may have changed it.
    RemoveComponent(last);
    delete last;
  }
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(std::string_view name) const noexcept {
  // Unnamed components carry an empty name, so without this test an empty search would return the
  // first of them.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (Sysutils::SameText(c->FName.str(), name)) return c;
  return nullptr;
}

void TComponent::SetState(TComponentStateFlag flag, bool on) noexcept {
  if (on)
    FComponentState |= flag;
  else
    FComponentState &= ~static_cast<unsigned>(flag);
}

void TComponent::SetName(const AnsiString& name) {
  if (name == FName) return;
  if (!name.IsEmpty() && !IsValidIdent(name))
    throw EComponentError(AnsiString("\"") + name + "\" is not a valid component name");
  if (FOwner && !name.IsEmpty()) {
    TComponent* other = FOwner->FindComponent(name);
    // Changing only the case of a name finds this very component, which is allowed. All checks
    // precede the assignment, so a refused name leaves the old one.
    if (other && other != this) throw EComponentError(AnsiString("a component named ") + name + " already exists");
  }
  FName = name;
}

void TComponent::Loaded() { SetState(csLoading, false); }

void TComponent::InsertComponent(TComponent* component) {
  if (component->FOwner == this) return;
  if (component->FOwner) component->FOwner->RemoveComponent(component);
  FComponents.push_back(component);
  component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* component) noexcept {
  // Searching from the back finds the newest component at once, which suits last-first
  // destruction.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
  if (it == FComponents.rend()) return;
  // A reverse iterator's base lies one past its element, hence the step: for the last of three,
  // base is index 3 and the next one's base is 2.
  FComponents.erase(std::next(it).base());
  component->FOwner = nullptr;
}

bool IsValidIdent(std::string_view name) noexcept {
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  // The empty test also guards the begin() + 1 below. Edit1 passes, while 1Edit fails here on its
  // leading digit.
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

}  // namespace Classes
