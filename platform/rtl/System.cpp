/*
 * Keeps the registered resource string tables and looks texts up in them. A record is identified
 * by its address, so callers must pass the registered record itself, not a copy. The tables and
 * the hook are process-wide and have no locking here.
 */
#include "System.h"
#include "SysUtils.h"

#include <ostream>
#include <string_view>
#include <vector>

namespace System {

std::ostream& operator<<(std::ostream& os, const AnsiString& s) { return os << s.str(); }

namespace {
struct TStringTable {
  const TResStringRec* Records;
  std::vector<std::string_view> Texts;  // measured once: a new component reads every text
};

std::vector<TStringTable>& Tables() {
  // Constructed on first use, so registration also works during static initialisation of another
  // source file.
  static std::vector<TStringTable> tables;
  return tables;
}

TLoadResStringHook& Hook() {
  static TLoadResStringHook hook;
  return hook;
}
}  // namespace

void RegisterResourceStrings(const TResStringRec* records, const char* const* texts, std::size_t count) {
  Tables().push_back({records, std::vector<std::string_view>(texts, texts + count)});
}

AnsiString LoadResString(const TResStringRec* rec) {
  for (const TStringTable& t : Tables()) {
    // The record's offset in its array is also the index of its text; Number plays no part.
    if (rec >= t.Records && rec < t.Records + t.Texts.size()) {
      AnsiString text(t.Texts[static_cast<std::size_t>(rec - t.Records)]);
      if (Hook()) Hook()(*rec, text);
      return text;
    }
  }
  throw Sysutils::Exception(AnsiString("resource string ") + (rec ? rec->Identifier : "(nil)") +
                            " belongs to no loaded module");
}

void SetLoadResStringHook(TLoadResStringHook hook) { Hook() = std::move(hook); }

}  // namespace System
