#include "ComponentInternals.h"

namespace LumaroTest {

namespace {
// An explicit instantiation may name a private member; the instantiation below hands the member
// pointer out through a friend function, so the component's header needs no friend for tests.
// It must stay the only instantiation in the program, hence this .cpp rather than the header.
using TIniFileField = Inifiles::TMemIniFile* Lumaroprintsys3::TLumaroPrintSys3::*;

struct TIniFileTag {
  friend TIniFileField IniFileField(TIniFileTag) noexcept;
};

template <TIniFileField Field>
struct TExposeIniFile {
  friend TIniFileField IniFileField(TIniFileTag) noexcept { return Field; }
};
template struct TExposeIniFile<&Lumaroprintsys3::TLumaroPrintSys3::FIniFile>;
}  // namespace

bool HoldsDocument(const Lumaroprintsys3::TLumaroPrintSys3& component) noexcept {
  return component.*IniFileField(TIniFileTag{}) != nullptr;
}

}  // namespace LumaroTest
