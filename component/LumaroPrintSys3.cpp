/*
 * Carries the printing library's texts through a component: the constructor copies each resource
 * string into its field, the property table gives access to the fields by name, and Connect hands
 * them back to the library. The instance in LumaroPrintSystem3 is set apart: Connect returns at
 * once on it, and start-up and shut-down create and free it.
 */
#include "LumaroPrintSys3.h"

#include "Cxclasses.h"
#include "Forms.h"
#include "LumaroPrintSys3Catalogue.h"
#include "Registration.h"

namespace Lumaroprintsys3 {

TLumaroPrintSys3* LumaroPrintSystem3 = nullptr;

namespace {
bool GetConnected(const Classes::TPersistent& o) { return static_cast<const TLumaroPrintSys3&>(o).Connected(); }

// Connected and Version go through their setters, so writing Connected can apply texts; the
// catalogue rows reach their fields directly.
const Classes::TPropInfo PublishedProperties[] = {
    {.Name = "Connected",
     .Kind = Classes::TTypeKind::tkBoolean,
     .GetOrd = [](const Classes::TPersistent& o) -> std::int64_t { return GetConnected(o); },
     .SetOrd = [](Classes::TPersistent& o, std::int64_t v) { static_cast<TLumaroPrintSys3&>(o).SetConnected(v != 0); }},
    {.Name = "Version",
     .Kind = Classes::TTypeKind::tkString,
     .GetStr = [](const Classes::TPersistent& o) { return static_cast<const TLumaroPrintSys3&>(o).Version(); },
     .SetStr = [](Classes::TPersistent& o, const AnsiString& v) { static_cast<TLumaroPrintSys3&>(o).SetVersion(v); }},
#define LUMARO_TEXT(Property, ResourceId, IniKey) Classes::FieldStringProp<&TLumaroPrintSys3::Property>(#Property),
#include "LumaroPrintSys3Catalogue.def"
};
static_assert(std::size(PublishedProperties) == 2 + CatalogueSize);

System::TStartCount StartCount;
}  // namespace

const Classes::TMetaClass& TLumaroPrintSys3::StaticClass() {
  static const Classes::TMetaClass meta(
      "TLumaroPrintSys3", &TComponent::StaticClass(),
      [](Classes::TComponent* owner) -> Classes::TComponent* { return new TLumaroPrintSys3(owner); },
      PublishedProperties);
  return meta;
}

TLumaroPrintSys3::TLumaroPrintSys3(Classes::TComponent* owner) : TComponent(owner) {
  for (const TCatalogueEntry& e : CatalogueEntries()) this->*e.Text = System::LoadResString(e.ResourceString);
  FVersion = "3.0";
}

TLumaroPrintSys3::~TLumaroPrintSys3() {
  DestroyAndLeaveOwner();
  if (LumaroPrintSystem3 == this) LumaroPrintSystem3 = nullptr;
}

void TLumaroPrintSys3::Loaded() {
  TComponent::Loaded();
  // Connected stands before the texts in the property table; if it is set first, SetConnected
  // applies texts not yet loaded, and this call applies the final ones.
  if (FConnected) Connect();
}

void TLumaroPrintSys3::Connect() {
  if (LumaroPrintSystem3 == this) return;
  for (const TCatalogueEntry& e : CatalogueEntries()) Cxclasses::cxSetResourceString(e.ResourceString, this->*e.Text);
}

void TLumaroPrintSys3::SetConnected(bool value) {
  // Setting false only stores the flag: texts already applied stay in the library.
  FConnected = value;
  if (value) Connect();
}

void TLumaroPrintSys3::SetVersion(const AnsiString&) {}

void Initialization() {
  // The variable is assigned after the constructor returns, so a throw there leaves it as it was.
  StartCount.Start([] { LumaroPrintSystem3 = new TLumaroPrintSys3(Forms::Application); });
}

void Finalization() {
  // If the owner has freed the instance already, the variable is null and delete does nothing.
  StartCount.Stop([] { delete LumaroPrintSystem3; });  // its destructor clears the variable
}

void Register() { Classes::RegisterComponents("ExpressPrinting System", {&TLumaroPrintSys3::StaticClass()}); }

}  // namespace Lumaroprintsys3
