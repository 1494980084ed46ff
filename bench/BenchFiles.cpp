/*
 * Builds the input files the benchmarks share and reads them back. BenchFiles settles the folder
 * on its first call and has WriteBenchFiles fill it unless texts.tsv is already there.
 * WriteBenchFiles copies the German translation file, surrounds it with generated filler at three
 * sizes, then derives texts.tsv by loading de.ini into a component. One TRandom and one section
 * counter run through all the filler, so the order of the calls decides the bytes.
 */
#include "BenchFiles.h"

#include <LumaroPrintSys3.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace Lumarobench {

namespace {

// Ends the message with errno's text, so it must be called straight after the failed operation,
// before another call can change errno.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " \"" + path + "\": " + std::strerror(errno));
}

// splitmix64: a fixed seed gives the same filler on every machine.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : FState(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0, since it is the divisor.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t FState;
};

constexpr const char* KeyStems[] = {"Left",       "Top",      "Width",      "Height",     "Visible",
                                    "Caption",    "FontName", "FontSize",   "FontColor",  "RecentFile",
                                    "LastFolder", "Enabled",  "MarginLeft", "MarginTop",  "Orientation",
                                    "PaperSize",  "Copies",   "Collate",    "ZoomFactor", "Units"};
constexpr const char* Words[] = {"Quarterly", "sales",   "report",  "by",       "region",    "customer",
                                 "invoice",   "summary", "total",   "page",     "header",    "footer",
                                 "detail",    "group",   "annual",  "overview", "Inventory", "orders",
                                 "open",      "pending", "shipped", "archive",  "draft",     "final"};
constexpr const char* SectionKinds[] = {"Layout", "Printer", "Preview", "Designer", "Export"};

template <std::size_t N>
const char* Pick(TRandom& rng, const char* const (&list)[N]) {
  return list[rng.Below(N)];
}

void AppendValue(std::string& out, TRandom& rng) {
  // Draws 4 and 5 both land in default, so about a third of the values are phrases of two to five
  // words.
  switch (rng.Below(6)) {
    case 0:
      out += std::to_string(rng.Below(2000));
      break;
    case 1:
      out += rng.Below(2) ? "True" : "False";
      break;
    case 2:
      out += "C:\\Reports\\";
      out += Pick(rng, Words);
      out += '\\';
      out += Pick(rng, Words);
      out += std::to_string(rng.Below(100));
      out += ".rpt";
      break;
    case 3:
      out += "$00";
      for (int i = 0; i < 6; ++i) out += "0123456789ABCDEF"[rng.Below(16)];
      break;
    default: {
      const std::size_t words = 2 + rng.Below(4);
      for (std::size_t i = 0; i < words; ++i) {
        if (i) out += ' ';
        out += Pick(rng, Words);
      }
    }
  }
}

// One section of an application's settings: a comment now and then, the header, 100 keys, a
// blank line. CR LF line ends, like the translation file.
void AppendFillerSection(std::string& out, TRandom& rng, std::size_t number) {
  if (number % 4 == 0) {
    out += "; ";
    out += Pick(rng, Words);
    out += ' ';
    out += Pick(rng, Words);
    out += "\r\n";
  }
  out += "[Report";
  out += std::to_string(number);
  out += '.';
  out += SectionKinds[number % std::size(SectionKinds)];
  out += "]\r\n";
  for (std::size_t k = 0; k < 100; ++k) {
    out += KeyStems[k % std::size(KeyStems)];
    // The 20 stems repeat five times, and the round number keeps the keys unique within the
    // section: k = 5 gives Caption, k = 45 gives Caption2.
    if (k >= std::size(KeyStems)) out += std::to_string(k / std::size(KeyStems));
    out += '=';
    AppendValue(out, rng);
    out += "\r\n";
  }
  out += "\r\n";
}

// "key=value" lines of a translation file that SaveToString wrote -> the values by line.
std::vector<std::pair<std::string, std::string>> StoredPairs(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (line.empty() || line[0] == '[' || eq == std::string::npos) continue;
    // Splits at the first '=', so a value may hold more of them: a=b=c gives a and b=c.
    pairs.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return pairs;
}

// Builds the rows of texts.tsv from two components, one fresh and one loaded with the German file.
// Both are saved to a string and paired by position; the size and key checks are what tie the two
// texts of a row to one entry.
std::string CatalogueTexts(const std::string& germanPath) {
  using Lumaroprintsys3::TLumaroPrintSys3;
  const auto english = std::make_unique<TLumaroPrintSys3>(nullptr);
  const auto german = std::make_unique<TLumaroPrintSys3>(nullptr);
  german->LoadFromFile(germanPath.c_str());
  const auto en = StoredPairs(english->SaveToString().str());
  const auto de = StoredPairs(german->SaveToString().str());
  if (en.size() != de.size()) throw std::runtime_error("the English and German catalogues differ in size");
  std::string out;
  for (std::size_t i = 0; i < en.size(); ++i) {
    if (en[i].first != de[i].first) throw std::runtime_error("the catalogues differ at key " + en[i].first);
    // A tab inside a text would shift the fields when ReadCatalogueTexts splits the row.
    for (const std::string* s : {&en[i].second, &de[i].second})
      if (s->find('\t') != std::string::npos) throw std::runtime_error("a text of key " + en[i].first + " holds a tab");
    out += en[i].first + '\t' + en[i].second + '\t' + de[i].second + '\n';
  }
  return out;
}

TBenchFiles FilesIn(const std::string& folder) {
  return {folder,
          folder + "/de.ini",
          folder + "/big.ini",
          folder + "/big10.ini",
          folder + "/big100.ini",
          folder + "/texts.tsv"};
}

struct TTemporaryFolder {
  std::string Path;
  // An empty Path means no temporary folder was made. The error_code overload keeps a failed
  // removal from throwing out of the destructor.
  ~TTemporaryFolder() {
    std::error_code ignored;
    if (!Path.empty()) std::filesystem::remove_all(Path, ignored);
  }
};

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot open", path);
  std::ostringstream bytes;
  // An empty file sets failbit on bytes, not on in, so it comes back as an empty string.
  bytes << in.rdbuf();
  if (in.bad()) Fail("cannot read", path);
  return std::move(bytes).str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail("cannot create", path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a full disk may show only here; that is why the stream is
  // tested afterwards.
  out.close();
  if (!out) Fail("cannot write", path);
}

TBenchFiles WriteBenchFiles(const std::string& folder) {
  TBenchFiles files = FilesIn(folder);
  const std::string german = ReadFileBytes(LUMARO_GERMAN_INI);
  WriteFileBytes(files.German, german);

  TRandom rng(20240611);
  std::size_t section = 0;
  std::string big;
  for (int i = 0; i < 100; ++i) AppendFillerSection(big, rng, ++section);
  big += german;
  big += "\r\n";
  for (int i = 0; i < 100; ++i) AppendFillerSection(big, rng, ++section);
  WriteFileBytes(files.Big, big);

  // N times big.ini: filler sections until the file reaches that size, half before the
  // translation section and half after it.
  auto scaled = [&](std::size_t times) {
    // The 2 is the CR LF added after the German text. With big at 1,000,000 bytes and german at
    // 60,000, ten times needs 9,939,998 bytes of filler; before stops at the first section end at
    // or past 4,969,999, and the whole overshoots by less than one section.
    const std::size_t fillerTarget = times * big.size() - german.size() - 2;
    std::string before, after;
    while (before.size() < fillerTarget / 2) AppendFillerSection(before, rng, ++section);
    while (before.size() + after.size() < fillerTarget) AppendFillerSection(after, rng, ++section);
    return before + german + "\r\n" + after;
  };
  WriteFileBytes(files.Big10, scaled(10));
  WriteFileBytes(files.Big100, scaled(100));

  WriteFileBytes(files.Texts, CatalogueTexts(files.German));
  return files;
}

const TBenchFiles& BenchFiles() {
  // Constructed before files, so destroyed after it at exit. Path stays empty when
  // LUMARO_BENCH_DIR is used, which keeps that folder.
  static TTemporaryFolder temporary;
  static const TBenchFiles files = [] {
    if (const char* dir = std::getenv("LUMARO_BENCH_DIR"); dir && *dir) {
      const std::string folder = dir;
      const TBenchFiles there = FilesIn(folder);
      if (std::filesystem::exists(there.Texts)) return there;  // texts.tsv is written last
      std::filesystem::create_directories(folder);
      return WriteBenchFiles(folder);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumaro-bench.XXXXXX";
    if (!::mkdtemp(pattern.data())) Fail("cannot make a temporary folder", pattern);
    // mkdtemp has put the real name into pattern. Path is set before the files are written, so
    // that a failed write still leaves the folder to be removed at exit.
    temporary.Path = pattern;
    return WriteBenchFiles(pattern);
  }();
  return files;
}

std::vector<TCatalogueText> ReadCatalogueTexts(const std::string& path) {
  std::istringstream in(ReadFileBytes(path));
  std::vector<TCatalogueText> texts;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    const std::size_t a = line.find('\t');
    // Without a first tab b is npos too, so one test covers both; searching from a + 1 would wrap
    // to 0.
    const std::size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos)
      throw std::runtime_error(path + ", line " + std::to_string(number) + ": expected three tab-separated fields");
    // For k TAB Open TAB Auf, a is 1 and b is 6, so the middle field is 4 characters from 2. A
    // further tab would stay in the last field.
    texts.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return texts;
}

}  // namespace Lumarobench
