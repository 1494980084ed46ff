// cxLibrary stand-in, unit Cxclasses: replacement texts for resource strings.
#pragma once

#include "System.h"

#include <functional>

namespace Cxclasses {

// From now on the libraries show `text` wherever they use `rec`.
void cxSetResourceString(const System::TResStringRec* rec, const System::AnsiString& text);

// What the libraries show for `rec`: the replacement where one was set, else LoadResString.
System::AnsiString cxGetResourceString(const System::TResStringRec* rec);

// Drops every replacement (a host shutting the library down, or a test starting afresh).
void cxClearResourceStrings();

// Seam: when set, called before each replacement is stored; it may throw, and the exception then
// leaves cxSetResourceString with nothing stored. Pass an empty function to remove it.
using TSetResourceStringHook = std::function<void(const System::TResStringRec& rec, const System::AnsiString& text)>;
void SetResourceStringHook(TSetResourceStringHook hook);

}  // namespace Cxclasses
