// The files all benchmarks run on, ours and the peers', so that every time in one table is taken
// on the same bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Lumarobench {

// The folder of one run and the files in it.
struct TBenchFiles {
  std::string Folder;
  std::string German;  // de.ini: the complete German translation file of examples/translations
  std::string Big;     // big.ini: 100 other sections, de.ini's section, 100 other sections
  std::string Big10;   // big10.ini: the same layout, ten times the size of big.ini
  std::string Big100;  // big100.ini: the same layout, a hundred times the size of big.ini
  std::string Texts;   // texts.tsv: "key TAB english TAB german" per catalogue entry, values as stored
};

// Writes the five files into `folder` (which must exist), replacing any there. The filler is the
// same on every run: a fixed seed drives it.
// Throws std::runtime_error naming the file when one cannot be read or written.
TBenchFiles WriteBenchFiles(const std::string& folder);

// The files of this process: those in $LUMARO_BENCH_DIR when it is set (written there first when
// texts.tsv is missing), else a new temporary folder, removed when the process exits.
// Throws std::runtime_error when the folder cannot be made or the files cannot be written.
const TBenchFiles& BenchFiles();

// The bytes of the file at `path`. Throws std::runtime_error naming the path on failure.
std::string ReadFileBytes(const std::string& path);
// Makes the file at `path` hold `bytes` (plain write, no sync). Throws std::runtime_error on failure.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// One catalogue entry as the peers see it: its key and its two values as a file stores them.
struct TCatalogueText {
  std::string Key;
  std::string English;
  std::string German;
};

// The rows of texts.tsv at `path`, in catalogue order.
// Throws std::runtime_error naming the path and line when a row does not hold three fields.
std::vector<TCatalogueText> ReadCatalogueTexts(const std::string& path);

// The section of the translation files.
inline constexpr const char* TranslationSection = "ExpPrintingSystem3";

}  // namespace Lumarobench
