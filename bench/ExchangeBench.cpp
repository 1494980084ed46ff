// lumaro-ps3's PO exchange in process, on the German file: the export (entries from the INI file,
// the PO file printed by libgettextpo) and the import (the PO file parsed by libgettextpo, the texts
// encoded and written into a new document, the document rendered). peers/exchange_bench.py times
// translate-toolkit's converters on the same file the same way, and the tool and msgfmt --check as
// processes.
#include "BenchFiles.h"
#include "IniFiles.h"
#include "StringList.h"
#include "engine/codepage/CodePage.h"
#include "engine/exchange/Exchange.h"
#include "engine/exchange/Po.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

std::string ExportPo(const std::string& ini) {
  const Engine::CodePage::TCodePage cp("windows-1252");
  Engine::Exchange::TExchangeFile file = Engine::Exchange::ExportEntries("de.ini", ini, cp, nullptr);
  file.Language = "de";
  return Engine::Po::WritePo(file);
}

void BM_Export(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  for (auto _ : state) benchmark::DoNotOptimize(ExportPo(ini));
}
BENCHMARK(BM_Export)->Name("Exchange/InProcess/Export/de")->Unit(benchmark::kMicrosecond);

// The export's own part: the entries, before libgettextpo prints them.
void BM_Entries(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  const Engine::CodePage::TCodePage cp("windows-1252");
  for (auto _ : state) benchmark::DoNotOptimize(Engine::Exchange::ExportEntries("de.ini", ini, cp, nullptr));
}
BENCHMARK(BM_Entries)->Name("Exchange/InProcess/Entries/de")->Unit(benchmark::kMicrosecond);

void BM_Import(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  const std::string po = ExportPo(ini);
  std::string out;
  for (auto _ : state) {
    const Engine::Exchange::TExchangeFile file = Engine::Po::ReadPo(po, "de.po");
    Inifiles::TMemIniFile document("");
    // Into a new file, as `import de.po -o de.ini` makes one: untranslated entries get the library's text.
    Engine::Exchange::ImportEntries(file, "de.po", "windows-1252", false, document,
                                    Engine::Exchange::TUntranslated::LibraryText);
    Classes::TStringList lines;
    document.GetStrings(lines);
    out = lines.Text().str();
    benchmark::DoNotOptimize(out);
  }
  if (out != ini) state.SkipWithError("the import did not give back de.ini");
}
BENCHMARK(BM_Import)->Name("Exchange/InProcess/Import/de")->Unit(benchmark::kMicrosecond);

// The import's first part: the PO file parsed by libgettextpo, and its lines found.
void BM_ReadPo(benchmark::State& state) {
  const std::string po = ExportPo(Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German));
  for (auto _ : state) benchmark::DoNotOptimize(Engine::Po::ReadPo(po, "de.po"));
}
BENCHMARK(BM_ReadPo)->Name("Exchange/InProcess/ReadPo/de")->Unit(benchmark::kMicrosecond);

// Code-page work on text that a multi-byte code page cannot decode: every other byte starts no
// character of Shift_JIS. The cost must grow with the bytes alone (CodePage goals in report.py).
std::string Undecodable(std::size_t bytes) {
  std::string text(bytes, 'a');
  for (std::size_t i = 0; i < bytes; i += 2) text[i] = '\x80';
  return text;
}

void BM_UndefinedBytes(benchmark::State& state) {
  const Engine::CodePage::TCodePage cp("SHIFT_JIS");
  const std::string text = Undecodable(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cp.UndefinedBytes(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UndefinedBytes)
    ->Name("CodePage/UndefinedBytes/SHIFT_JIS")
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);

void BM_ToUtf8(benchmark::State& state) {
  const Engine::CodePage::TCodePage cp("SHIFT_JIS");
  const std::string text = Undecodable(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(cp.ToUtf8(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ToUtf8)->Name("CodePage/ToUtf8/SHIFT_JIS")->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
