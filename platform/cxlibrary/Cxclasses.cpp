/*
 * Keeps replacement texts for resource strings in one shared table keyed by the record's address,
 * not its text. A lookup that finds no entry falls back to LoadResString.
 */
#include "Cxclasses.h"

#include <unordered_map>

namespace Cxclasses {

namespace {
// The function-local static is built on first use, so a call from another file's static
// initialiser still finds a constructed table.
std::unordered_map<const System::TResStringRec*, System::AnsiString>& Replacements() {
  static std::unordered_map<const System::TResStringRec*, System::AnsiString> table;
  return table;
}
TSetResourceStringHook& Hook() {
  static TSetResourceStringHook hook;
  return hook;
}
}  // namespace

void cxSetResourceString(const System::TResStringRec* rec, const System::AnsiString& text) {
  if (Hook()) Hook()(*rec, text);
  Replacements().insert_or_assign(rec, text);
}

System::AnsiString cxGetResourceString(const System::TResStringRec* rec) {
  auto it = Replacements().find(rec);
  return it != Replacements().end() ? it->second : System::LoadResString(rec);
}

void cxClearResourceStrings() { Replacements().clear(); }

void SetResourceStringHook(TSetResourceStringHook hook) { Hook() = std::move(hook); }

}  // namespace Cxclasses
