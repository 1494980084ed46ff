// TLumaroPrintSys3 over arbitrary translation-file bytes. Checked on every input:
//   - LoadFromString gives each text the value TMemIniFile reads for its key, the default when
//     the section lacks it, and does not connect;
//   - SaveToString writes the section line and then one line per text, its key first, in
//     catalogue order, and nothing else;
//   - LoadFromString of that into a second component gives back all 1096 texts.
// Every input costs over a thousand look-ups whatever its size, so the two components live across
// runs and are reset to the default texts instead of being built anew.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FuzzCheck.h"
#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "SysUtils.h"

namespace {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::IniSection;
using Lumaroprintsys3::TCatalogueEntry;
using Lumaroprintsys3::TLumaroPrintSys3;
using Sysutils::LowerCase;

struct TState {
  TLumaroPrintSys3 First{nullptr};
  TLumaroPrintSys3 Second{nullptr};
  std::vector<System::AnsiString> Defaults;
  std::unordered_map<std::string, const TCatalogueEntry*> ByKey;  // lower-case key

  TState() {
    for (const TCatalogueEntry& e : CatalogueEntries()) {
      Defaults.push_back(First.*e.Text);
      ByKey.emplace(LowerCase(e.IniKey), &e);
    }
  }
  void Reset(TLumaroPrintSys3& c) const {
    for (const TCatalogueEntry& e : CatalogueEntries()) c.*e.Text = Defaults[e.Position - 1];
  }
};

TState& State() {
  static TState state;
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const System::AnsiString input(Lumarofuzz::Bytes(data, size));
  TState& state = State();
  TLumaroPrintSys3& first = state.First;
  TLumaroPrintSys3& second = state.Second;

  state.Reset(first);
  first.LoadFromString(input);
  LUMARO_FUZZ_CHECK(!first.Connected(), "loading connected the component");

  // The expected texts: what TMemIniFile reads for the catalogue keys the section holds.
  std::vector<const System::AnsiString*> expected;
  for (const System::AnsiString& d : state.Defaults) expected.push_back(&d);
  Classes::TStringList lines, keys;
  lines.SetText(input);
  Inifiles::TMemIniFile direct("");
  direct.SetStrings(lines);
  direct.ReadSection(IniSection, keys);
  std::vector<System::AnsiString> values(static_cast<std::size_t>(keys.Count()));
  for (int i = 0; i < keys.Count(); ++i) {
    const auto it = state.ByKey.find(LowerCase(keys[i]));
    if (it == state.ByKey.end()) continue;
    values[static_cast<std::size_t>(i)] = direct.ReadString(IniSection, keys[i], "");
    expected[it->second->Position - 1] = &values[static_cast<std::size_t>(i)];
  }
  for (const TCatalogueEntry& e : CatalogueEntries())
    LUMARO_FUZZ_CHECK(first.*e.Text == *expected[e.Position - 1], std::string(e.IniKey).c_str());

  const System::AnsiString saved = first.SaveToString();
  // Its lines, split here rather than by TStringList: each must end in CR LF and hold no other
  // CR or LF.
  std::vector<std::string_view> savedLines;
  for (std::string_view rest = saved; !rest.empty();) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n') ++end;
    LUMARO_FUZZ_CHECK(rest.substr(end, 2) == "\r\n", "the saved file has lines ending otherwise than in CR LF");
    savedLines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  LUMARO_FUZZ_CHECK(savedLines.size() == Lumaroprintsys3::CatalogueSize + 1,
                    "the saved file holds other lines than the section and one per text");
  LUMARO_FUZZ_CHECK(savedLines[0] == std::string("[") + IniSection + "]", "the saved file starts otherwise");
  for (const TCatalogueEntry& e : CatalogueEntries()) {
    const std::string_view line = savedLines[e.Position];
    const std::string_view key = e.IniKey;
    LUMARO_FUZZ_CHECK(line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=',
                      "the saved keys are not in catalogue order");
  }

  // Texts that differ from every expected one, so that a text the load misses shows. Both are
  // short enough to need no allocation: these runs are mostly allocations.
  static const System::AnsiString MarkA("\x01"), MarkB("\x02");
  for (const TCatalogueEntry& e : CatalogueEntries()) second.*e.Text = first.*e.Text == MarkA ? MarkB : MarkA;
  second.LoadFromString(saved);
  for (const TCatalogueEntry& e : CatalogueEntries())
    LUMARO_FUZZ_CHECK(second.*e.Text == first.*e.Text, std::string(e.IniKey).c_str());
  return 0;
}
