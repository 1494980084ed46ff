// inih's INIReader (keys ignoring case): the loads of LumaroBench.cpp: parse the file and copy the
// values of the 1096 catalogue keys into strings. INIReader cannot write, so it has no save.
// Debian's inih reads at most 200 bytes of a line (INI_MAX_LINE): the one longer line of de.ini
// comes back cut, which makes no difference to the time.
#include <INIReader.h>

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Lumarobench::BenchFiles;
using Lumarobench::TCatalogueText;
using Lumarobench::TranslationSection;

const std::vector<TCatalogueText>& Texts() {
  static const std::vector<TCatalogueText> texts = Lumarobench::ReadCatalogueTexts(BenchFiles().Texts);
  return texts;
}

void Load(benchmark::State& state, const std::string& path) {
  const auto& texts = Texts();
  const std::string section = TranslationSection;
  std::string cancel;
  for (auto _ : state) {
    INIReader reader(path);
    if (reader.ParseError() < 0) {
      state.SkipWithError("the file cannot be opened");
      break;
    }
    // New strings each time, as a program's first load makes them (and as ReadString does).
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const TCatalogueText& t : texts) values.push_back(reader.Get(section, t.Key, ""));
    benchmark::DoNotOptimize(values.data());
    cancel = values[2];
  }
  if (cancel != "Abbrechen") state.SkipWithError("the file was not read");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const auto& files = BenchFiles();
    Texts();
    benchmark::RegisterBenchmark("INIReader/Load/de", Load, files.German);
    benchmark::RegisterBenchmark("INIReader/Load/big", Load, files.Big);
    benchmark::RegisterBenchmark("INIReader/Load/big10", Load, files.Big10);
  } catch (const std::exception& e) {
    std::cerr << "peer_inireader_bench: " << e.what() << '\n';
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
