// `lumaro-ps3 import` over arbitrary bytes, read as PO or XLIFF (told apart by content as the tool
// does), into a new document in one of three code pages chosen by the input's length, fuzzy
// entries taken on every other length. Checked on every input:
//   - the only failures are EToolError with exit status 2 (no PO or XLIFF file) or 1 (a text the
//     code page cannot hold), and then nothing was written;
//   - every entry, key and finding read is valid UTF-8, and every finding names a line of the
//     input (or 0);
//   - the document holds exactly the texts imported: each catalogue key of the first live, singular entry
//     with a translation (not fuzzy unless taken) and no placeholder finding, its value the
//     translation in the code page, as TMemIniFile reads it back.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzCheck.h"
#include "IniFiles.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"
#include "SysUtils.h"
#include "ValidUtf8.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Exchange.h"
#include "engine/support/Errors.h"

namespace {

using LumaroTest::ValidUtf8;

std::size_t Lines(std::string_view text) {
  std::size_t n = 1;
  for (const char c : text) n += c == '\n' ? 1u : 0u;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = Lumarofuzz::Bytes(data, size);
  static const char* const CodePages[] = {"windows-1252", "UTF-8", "ISO-8859-5"};
  const std::string codePage = CodePages[size % 3];
  const bool useFuzzy = size % 2 == 0;

  Engine::Exchange::TExchangeFile file;
  try {
    file = Engine::Exchange::ReadExchange(input, "in");
  } catch (const Engine::Errors::EToolError& e) {
    LUMARO_FUZZ_CHECK(e.ExitCode() == Engine::Errors::ExitUsage, e.what());
    return 0;
  }
  for (const Engine::Exchange::TEntry& e : file.Entries) {
    LUMARO_FUZZ_CHECK(ValidUtf8(e.Key) && ValidUtf8(e.Source) && ValidUtf8(e.Target) && ValidUtf8(e.Note) &&
                          ValidUtf8(e.Comments) && ValidUtf8(e.PreviousSource),
                      "an entry read is not UTF-8");
    LUMARO_FUZZ_CHECK(e.Line <= Lines(input), "an entry's line is past the end");
  }

  Inifiles::TMemIniFile document("");
  Engine::Exchange::TImportResult result;
  try {
    result = Engine::Exchange::ImportEntries(file, "in", codePage, useFuzzy, document);
  } catch (const Engine::Errors::EToolError& e) {
    LUMARO_FUZZ_CHECK(e.ExitCode() == Engine::Errors::ExitProblems, e.what());
    Classes::TStringList lines;
    document.GetStrings(lines);
    LUMARO_FUZZ_CHECK(lines.Count() == 0, "a refused import wrote texts");
    return 0;
  }
  std::map<std::string, bool> formatBroken;  // by key as written in the input
  for (const Engine::Check::TFinding& f : result.Findings) {
    LUMARO_FUZZ_CHECK(ValidUtf8(f.Message) && ValidUtf8(f.Key), "a finding is not UTF-8");
    LUMARO_FUZZ_CHECK(f.Line <= Lines(input), "a finding's line is past the end");
    if (f.Kind == "placeholder") formatBroken[f.Key] = true;
  }

  // What should have been written: per catalogue key, the first live entry naming it.
  std::map<std::string, const Engine::Exchange::TEntry*> first;
  for (const Engine::Exchange::TEntry& e : file.Entries)
    if (!e.Obsolete && !e.Key.empty() && !e.Plural) first.try_emplace(Sysutils::LowerCase(e.Key), &e);
  Engine::CodePage::TConverter encode("UTF-8", codePage);
  std::size_t expected = 0;
  for (const Lumaroprintsys3::TCatalogueEntry& c : Lumaroprintsys3::CatalogueEntries()) {
    const auto it = first.find(Sysutils::LowerCase(c.IniKey));
    const bool written = document.ValueExists(Lumaroprintsys3::IniSection, c.IniKey);
    const Engine::Exchange::TEntry* e = it == first.end() ? nullptr : it->second;
    const bool wanted = e && !e->Target.empty() && (useFuzzy || !e->Fuzzy) && !formatBroken.count(e->Key);
    LUMARO_FUZZ_CHECK(written == wanted, std::string(c.IniKey).c_str());
    if (!written) continue;
    ++expected;
    std::string bytes;
    LUMARO_FUZZ_CHECK(encode.Run(e->Target, bytes).Ok, "an imported text does not encode");
    LUMARO_FUZZ_CHECK(document.ReadString(Lumaroprintsys3::IniSection, c.IniKey, "").str() == bytes,
                      "an imported text reads back otherwise");
  }
  LUMARO_FUZZ_CHECK(result.Written == expected, "the count of texts written is wrong");
  return 0;
}
