// RTL stand-in, unit Classes (component registration): how a package's Register procedure puts
// its components on the IDE's palette.
#pragma once

#include "Classes.h"

#include <functional>
#include <initializer_list>
#include <span>

namespace Classes {

using TRegisterComponentsProc =
    std::function<void(const AnsiString& page, std::span<const TMetaClass* const> componentClasses)>;

// Installed by the IDE while it runs (empty everywhere else). It receives the page and classes of
// every RegisterComponents call and may throw to refuse them.
extern TRegisterComponentsProc RegisterComponentsProc;

// Hands the classes to RegisterComponentsProc, then registers each with RegisterClass.
// Throws EComponentError when no IDE has installed the procedure (nothing is registered then);
// an exception of the procedure leaves unchanged, before any class is registered.
void RegisterComponents(const AnsiString& page, std::span<const TMetaClass* const> componentClasses);
void RegisterComponents(const AnsiString& page, std::initializer_list<const TMetaClass*> componentClasses);

}  // namespace Classes
