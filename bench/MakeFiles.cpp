// Writes the benchmark files into one folder, so that every peer of a run reads the same bytes.
#include "BenchFiles.h"

#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  CLI::App app{"Writes de.ini, big.ini, big10.ini, big100.ini and texts.tsv into FOLDER for the benchmarks"};
  std::string folder;
  app.add_option("folder", folder, "The folder to write into (made if missing)")->required();
  CLI11_PARSE(app, argc, argv);
  try {
    std::filesystem::create_directories(folder);
    const Lumarobench::TBenchFiles files = Lumarobench::WriteBenchFiles(folder);
    for (const std::string* path : {&files.German, &files.Big, &files.Big10, &files.Big100, &files.Texts})
      std::cout << *path << ": " << std::filesystem::file_size(*path) << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "lumaro_bench_make_files: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
