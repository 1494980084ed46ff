// SimpleIni (CSimpleIniA, bytes as they are, keys ignoring case): the loads and the save of
// LumaroBench.cpp. Load: parse the file and copy the values of the 1096 catalogue keys into
// strings. Save: parse the big file, set the 1096 keys (the English and the German texts in turn),
// write the file.
// Debian splits the header: SI_IMPLEMENTATION brings the template bodies, as upstream's single header has.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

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
  std::string cancel;
  for (auto _ : state) {
    CSimpleIniA ini(false, false, false);
    if (ini.LoadFile(path.c_str()) < 0) {
      state.SkipWithError("LoadFile failed");
      break;
    }
    // New strings each time, as a program's first load makes them (and as ReadString does).
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const TCatalogueText& t : texts) values.emplace_back(ini.GetValue(TranslationSection, t.Key.c_str(), ""));
    benchmark::DoNotOptimize(values.data());
    cancel = values[2];
  }
  if (cancel != "Abbrechen") state.SkipWithError("the file was not read");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}

void Save(benchmark::State& state, const std::string& path) {
  const auto& texts = Texts();
  const std::string target = BenchFiles().Folder + "/save-simpleini.ini";
  std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
  bool flip = false;
  for (auto _ : state) {
    CSimpleIniA ini(false, false, false);
    ini.SetSpaces(false);
    if (ini.LoadFile(target.c_str()) < 0) {
      state.SkipWithError("LoadFile failed");
      break;
    }
    for (const TCatalogueText& t : texts)
      ini.SetValue(TranslationSection, t.Key.c_str(), (flip ? t.German : t.English).c_str());
    if (ini.SaveFile(target.c_str()) < 0) {
      state.SkipWithError("SaveFile failed");
      break;
    }
    flip = !flip;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(target)));
  std::filesystem::remove(target);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    const auto& files = BenchFiles();
    Texts();
    benchmark::RegisterBenchmark("SimpleIni/Load/de", Load, files.German);
    benchmark::RegisterBenchmark("SimpleIni/Load/big", Load, files.Big);
    benchmark::RegisterBenchmark("SimpleIni/Load/big10", Load, files.Big10);
    benchmark::RegisterBenchmark("SimpleIni/Save/big", Save, files.Big);
    benchmark::RegisterBenchmark("SimpleIni/Save/big10", Save, files.Big10);
  } catch (const std::exception& e) {
    std::cerr << "peer_simpleini_bench: " << e.what() << '\n';
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
