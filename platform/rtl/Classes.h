// RTL stand-in, unit Classes: persistent objects, components with owners, the class registry
// and the published-property tables that form streaming and the designer walk.
#pragma once

#include "SysUtils.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Classes {

using System::AnsiString;

class EStreamError : public Sysutils::Exception {
  using Exception::Exception;
};
class EFilerError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EFilerError {
  using EFilerError::EFilerError;
};
class EClassNotFound : public EFilerError {
  using EFilerError::EFilerError;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EComponentError : public Sysutils::Exception {
  using Exception::Exception;
};
class EPropertyError : public Sysutils::Exception {
  using Exception::Exception;
};

class TPersistent;
class TComponent;
class TMetaClass;

enum class TTypeKind : std::uint8_t { tkInteger, tkBoolean, tkString };

// One published property: a row that streaming and the designer read without knowing the class.
// Exactly the accessor pair of the row's kind is set; tkInteger and tkBoolean use the ordinal pair.
// Rows are written with designated initializers, naming only what differs from the defaults.
struct TPropInfo {
  const char* Name;
  TTypeKind Kind;
  AnsiString (*GetStr)(const TPersistent&) = nullptr;
  void (*SetStr)(TPersistent&, const AnsiString&) = nullptr;
  std::int64_t (*GetOrd)(const TPersistent&) = nullptr;
  void (*SetOrd)(TPersistent&, std::int64_t) = nullptr;
  bool Stored = true;
  bool HasDefault = false;  // an ordinal property equal to Default is not written
  std::int64_t Default = 0;
  // A string property bound straight to a data member (FieldStringProp) also names the member, so
  // that form streaming reads and writes it in place: one call less per property, and not one
  // accessor function of its own per member. GetStr and SetStr do the same to it.
  AnsiString TPersistent::*Field = nullptr;
};

namespace detail {
template <class M>
struct MemberOf;
template <class C, class T>
struct MemberOf<T C::*> {
  using Class = C;
  using Type = T;
};
}  // namespace detail

// Accessors binding a property straight to a data member (the "read/write: its field" case).
template <auto Field>
AnsiString FieldGetStr(const TPersistent& o) {
  using C = typename detail::MemberOf<decltype(Field)>::Class;
  return static_cast<const C&>(o).*Field;
}
template <auto Field>
void FieldSetStr(TPersistent& o, const AnsiString& v) {
  using C = typename detail::MemberOf<decltype(Field)>::Class;
  static_cast<C&>(o).*Field = v;
}

// Row for a text property read and written through its field.
template <auto Field>
constexpr TPropInfo FieldStringProp(const char* name) {
  return {.Name = name,
          .Kind = TTypeKind::tkString,
          .GetStr = &FieldGetStr<Field>,
          .SetStr = &FieldSetStr<Field>,
          .Field = static_cast<AnsiString TPersistent::*>(Field)};
}

// A class's run-time description: name, parent, virtual constructor and published properties,
// the parent's own first. Property look-up by name ignores ASCII case and is hashed.
class TMetaClass {
 public:
  using TCreate = TComponent* (*)(TComponent* owner);

  TMetaClass(const char* className, const TMetaClass* parent, TCreate create, std::span<const TPropInfo> ownProperties);
  ~TMetaClass();
  TMetaClass(const TMetaClass&) = delete;
  TMetaClass& operator=(const TMetaClass&) = delete;

  const char* ClassName() const noexcept { return FClassName; }
  const TMetaClass* ClassParent() const noexcept { return FParent; }
  bool InheritsFrom(const TMetaClass& ancestor) const noexcept;

  // The virtual constructor. Throws EComponentError for a class without one (an abstract class).
  TComponent* Create(TComponent* owner) const;

  // All published properties in published order: the ancestors' first.
  std::span<const TPropInfo* const> Properties() const noexcept { return FProperties; }
  // Their names, in the same order, measured once.
  std::span<const std::string_view> PropertyNames() const noexcept { return FNames; }
  // nullptr when the class publishes no property of that name.
  const TPropInfo* FindProperty(std::string_view name) const noexcept;
  // Do no two properties share a name ignoring case? Then the property of a name is the one
  // that Properties() holds under it, and a reader may look there first.
  bool PropertyNamesUnique() const noexcept;

 private:
  struct TIndex;
  const char* FClassName;
  const TMetaClass* FParent;
  TCreate FCreate;
  std::vector<const TPropInfo*> FProperties;
  std::vector<std::string_view> FNames;
  std::unique_ptr<TIndex> FIndex;
};

// Class registry: the stand-in for finding a class by the name a stored form gives.
// Registering a second class of the same name (ignoring case) keeps the first.
void RegisterClass(const TMetaClass& cls);
void UnRegisterClass(const TMetaClass& cls);
const TMetaClass* GetClass(std::string_view className) noexcept;
// Throws EClassNotFound naming the class.
const TMetaClass& FindClass(std::string_view className);

class TPersistent {
 public:
  virtual ~TPersistent() = default;
  static const TMetaClass& StaticClass();
  virtual const TMetaClass& ClassType() const { return StaticClass(); }
  AnsiString ClassName() const { return ClassType().ClassName(); }

 protected:
  TPersistent() = default;
};

enum TComponentStateFlag : unsigned {
  csLoading = 1u << 0,
  csReading = 1u << 1,
  csWriting = 1u << 2,
  csDestroying = 1u << 3,
  csDesigning = 1u << 4,
};
using TComponentState = unsigned;

// A component belongs to its owner, which destroys it (components are created with new).
// Destroying a component destroys the components it owns, last-first, then it leaves its owner.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const TMetaClass& StaticClass();
  const TMetaClass& ClassType() const override { return StaticClass(); }

  TComponent* Owner() const noexcept { return FOwner; }
  int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)); }
  // The owned component of that name ignoring case, or nullptr.
  TComponent* FindComponent(std::string_view name) const noexcept;

  TComponentState ComponentState() const noexcept { return FComponentState; }
  bool HasState(TComponentStateFlag flag) const noexcept { return (FComponentState & flag) != 0; }
  // Used by form streaming (csLoading, csReading, csWriting) and by the designer (csDesigning).
  void SetState(TComponentStateFlag flag, bool on) noexcept;

  const AnsiString& Name() const noexcept { return FName; }
  // Throws EComponentError for a name that is no identifier or that another component of the
  // same owner already carries (ignoring case). The empty name is always allowed.
  void SetName(const AnsiString& name);

  std::int64_t Tag() const noexcept { return FTag; }
  void SetTag(std::int64_t tag) noexcept { FTag = tag; }

  // End of loading: clears csLoading. Overrides call the base first.
  virtual void Loaded();

  void InsertComponent(TComponent* component);
  void RemoveComponent(TComponent* component) noexcept;

 protected:
  // The base's destruction steps (mark destroying, destroy the owned components, leave the owner),
  // for a derived destructor that must run them before its own work. Running them twice is harmless.
  void DestroyAndLeaveOwner() noexcept;

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  TComponentState FComponentState = 0;
  AnsiString FName;
  std::int64_t FTag = 0;
};

// Is `name` a valid component name (a Pascal identifier)?
bool IsValidIdent(std::string_view name) noexcept;

}  // namespace Classes
