// lumaro-ps3's PO exchange in process, on the German file: the export (entries from the INI file,
// the PO file printed by libgettextpo) and the import (the PO file parsed by libgettextpo, the texts
// encoded and written into a new document, the document rendered). peers/exchange_bench.py times
// translate-toolkit's converters on the same file the same way, and the tool and msgfmt --check as
// processes.
#include "BenchFiles.h"
#include "IniFiles.h"
#include "Ps3CodePage.h"
#include "Ps3Exchange.h"
#include "Ps3Po.h"
#include "StringList.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

std::string ExportPo(const std::string& ini) {
  const Ps3codepage::TCodePage cp("windows-1252");
  Ps3exchange::TExchangeFile file = Ps3exchange::ExportEntries("de.ini", ini, cp, nullptr);
  file.Language = "de";
  return Ps3po::WritePo(file);
}

void BM_Export(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  for (auto _ : state) benchmark::DoNotOptimize(ExportPo(ini));
}
BENCHMARK(BM_Export)->Name("Exchange/InProcess/Export/de")->Unit(benchmark::kMicrosecond);

// The export's own part: the entries, before libgettextpo prints them.
void BM_Entries(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  const Ps3codepage::TCodePage cp("windows-1252");
  for (auto _ : state) benchmark::DoNotOptimize(Ps3exchange::ExportEntries("de.ini", ini, cp, nullptr));
}
BENCHMARK(BM_Entries)->Name("Exchange/InProcess/Entries/de")->Unit(benchmark::kMicrosecond);

void BM_Import(benchmark::State& state) {
  const std::string ini = Lumarobench::ReadFileBytes(Lumarobench::BenchFiles().German);
  const std::string po = ExportPo(ini);
  std::string out;
  for (auto _ : state) {
    const Ps3exchange::TExchangeFile file = Ps3po::ReadPo(po, "de.po");
    Inifiles::TMemIniFile document("");
    Ps3exchange::ImportEntries(file, "de.po", "windows-1252", false, document);
    Classes::TStringList lines;
    document.GetStrings(lines);
    out = lines.Text().str();
    benchmark::DoNotOptimize(out);
  }
  if (out != ini) state.SkipWithError("the import did not give back de.ini");
}
BENCHMARK(BM_Import)->Name("Exchange/InProcess/Import/de")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
