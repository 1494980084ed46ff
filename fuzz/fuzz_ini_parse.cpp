// TMemIniFile over arbitrary bytes. Checked on every input:
//   - an unchanged document writes back exactly the lines it read;
//   - writing, reading again and writing once more changes nothing: same sections, keys and
//     values, same bytes;
//   - a sequence of WriteString calls taken from the same bytes: exactly the names IniFiles.h
//     lists are refused, leaving the document as it was; each accepted value reads back at once
//     and after a write and re-read.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "FuzzCheck.h"
#include "IniFiles.h"
#include "StringList.h"
#include "SysUtils.h"

namespace {

using Classes::TStringList;
using Inifiles::TMemIniFile;
using Sysutils::LowerCase;

TMemIniFile Parse(std::string_view text) {
  TStringList lines;
  lines.SetText(text);
  TMemIniFile ini("");
  ini.SetStrings(lines);
  return ini;
}

std::string Written(const TMemIniFile& ini) {
  TStringList lines;
  ini.GetStrings(lines);
  return lines.Text().str();
}

// Both documents hold the same sections with the same keys and values, in the same order.
void CheckSameValues(const TMemIniFile& a, const TMemIniFile& b) {
  TStringList sectionsA, sectionsB;
  a.ReadSections(sectionsA);
  b.ReadSections(sectionsB);
  LUMARO_FUZZ_CHECK(sectionsA == sectionsB, "sections differ after a write and re-read");
  for (const System::AnsiString& section : sectionsA) {
    LUMARO_FUZZ_CHECK(a.SectionExists(section) && b.SectionExists(section), "listed section not found");
    TStringList keysA, keysB;
    a.ReadSection(section, keysA);
    b.ReadSection(section, keysB);
    LUMARO_FUZZ_CHECK(keysA == keysB, "keys differ after a write and re-read");
    // A listed key that either document lacked would read as the default, different each time.
    for (const System::AnsiString& key : keysA)
      LUMARO_FUZZ_CHECK(a.ReadString(section, key, "\x01") == b.ReadString(section, key, "\x02"),
                        "value differs after a write and re-read");
  }
}

TMemIniFile CheckRoundTrip(std::string_view input) {
  TStringList read;
  read.SetText(input);
  TMemIniFile ini("");
  ini.SetStrings(read);
  TStringList written;
  ini.GetStrings(written);
  LUMARO_FUZZ_CHECK(written == read, "an unchanged document does not write back the lines it read");

  const std::string text = written.Text().str();
  const TMemIniFile again = Parse(text);
  CheckSameValues(ini, again);
  LUMARO_FUZZ_CHECK(Written(again) == text, "a second write differs from the first");
  return ini;
}

// A name for a write: mostly one the document already holds (in another letter case at times), so
// that rewrites in place are reached, else new bytes.
std::string PickName(FuzzedDataProvider& in, const TStringList& existing) {
  const auto how = in.ConsumeIntegral<std::uint8_t>();
  if (existing.Count() > 0 && how < 160) {
    std::string name = existing[in.ConsumeIntegralInRange<int>(0, existing.Count() - 1)].str();
    if (how & 1)
      for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
  }
  return in.ConsumeRandomLengthString(48);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }
bool BlankAtAnEnd(std::string_view s) { return !s.empty() && (IsBlank(s.front()) || IsBlank(s.back())); }

// The names WriteString refuses, as IniFiles.h lists them.
bool RefusedSection(std::string_view s) {
  return s.find(']') != std::string_view::npos || HasLineBreak(s) || BlankAtAnEnd(s);
}
bool RefusedKey(std::string_view k) {
  return k.find('=') != std::string_view::npos || HasLineBreak(k) || BlankAtAnEnd(k) ||
         (!k.empty() && (k.front() == ';' || k.front() == '#' || k.front() == '['));
}

void CheckWrites(std::string_view input, TMemIniFile ini) {
  FuzzedDataProvider in(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  std::map<std::pair<std::string, std::string>, std::string> accepted;  // lower-case names -> value
  TStringList sections;
  ini.ReadSections(sections);
  const int writes = in.ConsumeIntegralInRange<int>(0, 12);
  std::map<std::string, TStringList> keysOf;  // lower-case section -> its keys as read
  for (int i = 0; i < writes && in.remaining_bytes() > 0; ++i) {
    const std::string section = PickName(in, sections);
    const auto [it, added] = keysOf.try_emplace(LowerCase(section));
    if (added) ini.ReadSection(section, it->second);
    const std::string key = PickName(in, it->second);
    const std::string value = in.ConsumeRandomLengthString(200);

    const bool refused = (!ini.SectionExists(section) && RefusedSection(section)) || RefusedKey(key);
    const std::string before = refused ? Written(ini) : std::string();
    try {
      ini.WriteString(section, key, value);
    } catch (const Inifiles::EIniFileException&) {
      LUMARO_FUZZ_CHECK(refused, "a name that reads back was refused");
      LUMARO_FUZZ_CHECK(Written(ini) == before, "a refused write changed the document");
      continue;
    }
    LUMARO_FUZZ_CHECK(!refused, "a name that does not read back was written");
    LUMARO_FUZZ_CHECK(ini.ValueExists(section, key) && ini.ReadString(section, key, "").str() == value,
                      "a written value does not read back");
    accepted[{LowerCase(section), LowerCase(key)}] = value;
  }

  const std::string text = Written(ini);
  const TMemIniFile again = Parse(text);
  CheckSameValues(ini, again);
  LUMARO_FUZZ_CHECK(Written(again) == text, "a second write differs from the first");
  for (const auto& [names, value] : accepted)
    LUMARO_FUZZ_CHECK(
        again.ValueExists(names.first, names.second) && again.ReadString(names.first, names.second, "").str() == value,
        "a written value does not survive a write and re-read");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = Lumarofuzz::Bytes(data, size);
  CheckWrites(input, CheckRoundTrip(input));
  return 0;
}
