/*
 * Offers a page's component classes to an installable procedure first and adds them to the class
 * registry only once it has accepted them.
 */
#include "Registration.h"

namespace Classes {

TRegisterComponentsProc RegisterComponentsProc;

void RegisterComponents(const AnsiString& page, std::span<const TMetaClass* const> componentClasses) {
  if (!RegisterComponentsProc)
    throw EComponentError(AnsiString("cannot register components on page \"") + page.str() +
                          "\": component registration is not available outside the IDE");
  RegisterComponentsProc(page, componentClasses);
  for (const TMetaClass* cls : componentClasses) RegisterClass(*cls);
}

void RegisterComponents(const AnsiString& page, std::initializer_list<const TMetaClass*> componentClasses) {
  // The list's array lives until this call returns, so the span must not be kept.
  RegisterComponents(page, std::span<const TMetaClass* const>(componentClasses.begin(), componentClasses.size()));
}

}  // namespace Classes
