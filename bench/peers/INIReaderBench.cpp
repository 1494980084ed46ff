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
  // The texts are kept across loads, as the component keeps its own; Get returns a new string,
  // which is moved over the old one.
  std::vector<std::string> values(texts.size());
  for (auto _ : state) {
    INIReader reader(path);
    if (reader.ParseError() < 0) {
      state.SkipWithError("the file cannot be opened");
      break;
    }
    for (std::size_t i = 0; i < texts.size(); ++i) values[i] = reader.Get(section, texts[i].Key, "");
    benchmark::DoNotOptimize(values.data());
  }
  if (values[2] != "Abbrechen") state.SkipWithError("the file was not read");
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
