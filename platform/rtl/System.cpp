#include "System.h"
#include "SysUtils.h"

#include <ostream>
#include <vector>

namespace System {

std::ostream& operator<<(std::ostream& os, const AnsiString& s) { return os << s.str(); }

namespace {
struct TStringTable {
  const TResStringRec* Records;
  const char* const* Texts;
  std::size_t Count;
};

std::vector<TStringTable>& Tables() {
  static std::vector<TStringTable> tables;
  return tables;
}

TLoadResStringHook& Hook() {
  static TLoadResStringHook hook;
  return hook;
}
}  // namespace

void RegisterResourceStrings(const TResStringRec* records, const char* const* texts, std::size_t count) {
  Tables().push_back({records, texts, count});
}

AnsiString LoadResString(const TResStringRec* rec) {
  for (const TStringTable& t : Tables()) {
    if (rec >= t.Records && rec < t.Records + t.Count) {
      AnsiString text(t.Texts[rec - t.Records]);
      if (Hook()) Hook()(*rec, text);
      return text;
    }
  }
  throw Sysutils::Exception(AnsiString("resource string ") + (rec ? rec->Identifier : "(nil)") +
                            " belongs to no loaded module");
}

void SetLoadResStringHook(TLoadResStringHook hook) { Hook() = std::move(hook); }

}  // namespace System
