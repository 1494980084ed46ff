// Benchmarks of TLumaroPrintSys3: construction, Connect, the translation-file operations on
// de.ini and on the big files, form text, and the baselines they are measured against (a plain
// copy of the 1096 texts; reading a file and finding its line ends; a save's bytes written into a
// new file and renamed over the old one).
#include "BenchFiles.h"
#include "HeapCounter.h"

#include <Cxclasses.h>
#include <FileIO.h>
#include <LumaroPrintSys3.h>
#include <LumaroPrintSys3Catalogue.h>
#include <Streaming.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Lumarobench::BenchFiles;
using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TLumaroPrintSys3;
using System::AnsiString;

std::unique_ptr<TLumaroPrintSys3> NewComponent() { return std::make_unique<TLumaroPrintSys3>(nullptr); }

std::unique_ptr<TLumaroPrintSys3> GermanComponent() {
  auto c = NewComponent();
  c->LoadFromFile(BenchFiles().German.c_str());
  return c;
}

std::vector<AnsiString> TextsOf(const TLumaroPrintSys3& c) {
  std::vector<AnsiString> texts;
  texts.reserve(CatalogueEntries().size());
  for (const auto& e : CatalogueEntries()) texts.push_back(c.*e.Text);
  return texts;
}

std::int64_t FileSize(const std::string& path) { return static_cast<std::int64_t>(std::filesystem::file_size(path)); }

// The file layer with both fsyncs made no-ops: the "without fsync" saves. Everything else (the
// temporary file, the rename) stays.
class TNoSyncOps : public Fileio::TFileSystemOps {
 public:
  int Fsync(int) override { return 0; }
  int FsyncDir(int) override { return 0; }
};

void Construct(benchmark::State& state) {
  for (auto _ : state) {
    auto* c = new TLumaroPrintSys3(nullptr);
    benchmark::DoNotOptimize(c);
    delete c;
  }
  Lumarobench::THeapCount count;
  auto c = NewComponent();
  state.counters["heap_bytes"] = static_cast<double>(count.LiveBytes());
  state.counters["heap_blocks"] = static_cast<double>(count.LiveBlocks());
}

// The heap a component with the German texts holds (no timing of interest).
void HeapGerman(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
  Lumarobench::THeapCount count;
  auto c = GermanComponent();
  state.counters["heap_bytes"] = static_cast<double>(count.LiveBytes());
  state.counters["heap_blocks"] = static_cast<double>(count.LiveBlocks());
}

// Baseline of construction and Connect: a copy of the 1096 texts a new component holds.
void CopyTexts(benchmark::State& state) {
  const std::vector<AnsiString> texts = TextsOf(*NewComponent());
  for (auto _ : state) {
    std::vector<AnsiString> copy(texts);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// The same texts assigned over an existing copy, which reuses its storage.
void AssignTexts(benchmark::State& state) {
  const std::vector<AnsiString> texts = TextsOf(*NewComponent());
  std::vector<AnsiString> copy(texts.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < texts.size(); ++i) copy[i] = texts[i];
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

void Connect(benchmark::State& state) {
  Cxclasses::cxClearResourceStrings();
  auto c = GermanComponent();
  for (auto _ : state) c->Connect();
  Cxclasses::cxClearResourceStrings();
}

// Connect into an empty replacement table each time: the first Connect of a program.
void FirstConnect(benchmark::State& state) {
  auto c = GermanComponent();
  for (auto _ : state) {
    state.PauseTiming();
    Cxclasses::cxClearResourceStrings();
    state.ResumeTiming();
    c->Connect();
  }
  Cxclasses::cxClearResourceStrings();
}

void LoadFromFile(benchmark::State& state, const std::string& path) {
  auto c = NewComponent();
  const AnsiString file(path);
  for (auto _ : state) c->LoadFromFile(file);
  if (c->BtnCancel != "Abbrechen") state.SkipWithError("the file was not read");
  state.SetBytesProcessed(state.iterations() * FileSize(path));
}

// The first load of a program: into a new component, still holding the English texts.
// Construction and destruction are not timed.
void FirstLoadFromFile(benchmark::State& state, const std::string& path) {
  const AnsiString file(path);
  bool read = true;
  for (auto _ : state) {
    state.PauseTiming();
    auto c = NewComponent();
    state.ResumeTiming();
    c->LoadFromFile(file);
    state.PauseTiming();
    read = read && c->BtnCancel == "Abbrechen";
    c.reset();
    state.ResumeTiming();
  }
  if (!read) state.SkipWithError("the file was not read");
}

void LoadFromString(benchmark::State& state, const std::string& path) {
  auto c = NewComponent();
  const AnsiString content(Lumarobench::ReadFileBytes(path));
  for (auto _ : state) c->LoadFromString(content);
  if (c->BtnCancel != "Abbrechen") state.SkipWithError("the string was not read");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.Length()));
}

void SaveToString(benchmark::State& state) {
  auto c = GermanComponent();
  std::size_t size = 0;
  for (auto _ : state) {
    AnsiString text = c->SaveToString();
    size = text.Length();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// Saves into a copy of `path`, the English and the German texts in turn, so that every save
// rewrites all 1096 lines.
void SaveToFile(benchmark::State& state, const std::string& path, bool sync) {
  const std::string target = BenchFiles().Folder + "/save-lumaro.ini";
  std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
  const auto english = NewComponent();
  const auto german = GermanComponent();
  TNoSyncOps noSync;
  std::unique_ptr<Fileio::TFileSystemOpsScope> scope;
  if (!sync) scope = std::make_unique<Fileio::TFileSystemOpsScope>(noSync);
  const AnsiString file(target);
  bool flip = false;
  for (auto _ : state) {
    (flip ? german : english)->SaveToFile(file);
    flip = !flip;
  }
  state.SetBytesProcessed(state.iterations() * FileSize(target));
  std::filesystem::remove(target);
}

// The file layer's share of a save without fsync: the bytes of a save of `path` written over a
// copy of it the way SaveToFile writes them (Fileio::WriteWholeFile), with nothing else to do.
void ReplaceFile(benchmark::State& state, const std::string& path) {
  const std::string target = BenchFiles().Folder + "/replace-lumaro.ini";
  std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
  const std::string bytes = Lumarobench::ReadFileBytes(path);
  TNoSyncOps noSync;
  const Fileio::TFileSystemOpsScope scope(noSync);
  const AnsiString file(target);
  for (auto _ : state) Fileio::WriteWholeFile(file, bytes);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  std::filesystem::remove(target);
}

// The floor of a save without fsync on the file system of the run's folder: the bytes that
// SaveToFile(path) writes (its English and its German save, in turn, as SaveToFile runs) written
// into a new file in the same folder and renamed over the old one, by bare system calls.
void RenameFile(benchmark::State& state, const std::string& path) {
  const std::string target = BenchFiles().Folder + "/rename-lumaro.ini";
  const std::string temp = BenchFiles().Folder + "/.rename-lumaro.ini.new";
  std::filesystem::copy_file(path, target, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(temp);  // left by a run that was stopped
  std::string bytes[2];
  {
    TNoSyncOps noSync;
    const Fileio::TFileSystemOpsScope scope(noSync);
    NewComponent()->SaveToFile(AnsiString(target));
    bytes[0] = Lumarobench::ReadFileBytes(target);
    GermanComponent()->SaveToFile(AnsiString(target));
    bytes[1] = Lumarobench::ReadFileBytes(target);
  }
  bool flip = false;
  for (auto _ : state) {
    const std::string& b = bytes[flip ? 1 : 0];
    flip = !flip;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      state.SkipWithError(std::strerror(errno));
      break;
    }
    int err = 0;
    for (std::size_t done = 0; done < b.size() && err == 0;) {
      const ssize_t n = ::write(fd, b.data() + done, b.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      err = n > 0 ? 0 : n < 0 ? errno : EIO;
    }
    ::close(fd);
    if (err != 0) {
      state.SkipWithError(std::strerror(err));
      break;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      state.SkipWithError(std::strerror(errno));
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes[0].size()));
  std::filesystem::remove(temp);
  std::filesystem::remove(target);
}

// The floor of any load: the file read into memory and every line end found.
void ReadLines(benchmark::State& state, const std::string& path) {
  std::size_t lines = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError(std::strerror(errno));
      break;
    }
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t length = 0;
    while (length < data.size()) {
      const ssize_t n = ::read(fd, data.data() + length, data.size() - length);
      if (n <= 0) break;
      length += static_cast<std::size_t>(n);
    }
    ::close(fd);
    lines = 0;
    const char* p = data.data();
    const char* const end = p + length;
    while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      ++lines;
      p = static_cast<const char*>(nl) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(state.iterations() * FileSize(path));
}

void WriteComponentText(benchmark::State& state) {
  auto c = GermanComponent();
  c->SetName("LumaroPrintSys31");
  for (auto _ : state) {
    AnsiString text = Classes::WriteComponentText(*c);
    benchmark::DoNotOptimize(text.data());
  }
}

void ReadComponentText(benchmark::State& state) {
  Classes::RegisterClass(TLumaroPrintSys3::StaticClass());
  auto c = GermanComponent();
  c->SetName("LumaroPrintSys31");
  const AnsiString text = Classes::WriteComponentText(*c);
  for (auto _ : state) {
    Classes::TComponent* read = Classes::ReadComponentText(text, nullptr);
    benchmark::DoNotOptimize(read);
    delete read;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.Length()));
}

void Register() {
  const Lumarobench::TBenchFiles& files = BenchFiles();
  const std::pair<const char*, std::string> sizes[] = {
      {"de", files.German}, {"big", files.Big}, {"big10", files.Big10}, {"big100", files.Big100}};

  benchmark::RegisterBenchmark("Lumaro/Construct", Construct);
  benchmark::RegisterBenchmark("Lumaro/HeapGerman", HeapGerman)->Iterations(1);
  benchmark::RegisterBenchmark("Baseline/CopyTexts", CopyTexts);
  benchmark::RegisterBenchmark("Baseline/AssignTexts", AssignTexts);
  benchmark::RegisterBenchmark("Lumaro/Connect", Connect);
  benchmark::RegisterBenchmark("Lumaro/FirstConnect", FirstConnect);
  for (const auto& [name, path] : sizes) {
    const std::string suffix = std::string("/") + name;
    const bool huge = path == files.Big100;  // only what the linear-cost check needs
    benchmark::RegisterBenchmark(("Floor/ReadLines" + suffix).c_str(), ReadLines, path);
    benchmark::RegisterBenchmark(("Lumaro/LoadFromFile" + suffix).c_str(), LoadFromFile, path);
    if (!huge) benchmark::RegisterBenchmark(("Lumaro/LoadFromString" + suffix).c_str(), LoadFromString, path);
    benchmark::RegisterBenchmark(("Lumaro/SaveToFile" + suffix + "/nofsync").c_str(), SaveToFile, path, false);
    if (!huge) benchmark::RegisterBenchmark(("Lumaro/SaveToFile" + suffix + "/fsync").c_str(), SaveToFile, path, true);
  }
  benchmark::RegisterBenchmark("Lumaro/FirstLoadFromFile/de", FirstLoadFromFile, files.German);
  benchmark::RegisterBenchmark("Floor/ReplaceFile/de", ReplaceFile, files.German);
  benchmark::RegisterBenchmark("Floor/RenameFile/de", RenameFile, files.German);
  benchmark::RegisterBenchmark("Lumaro/SaveToString", SaveToString);
  benchmark::RegisterBenchmark("Lumaro/WriteComponentText", WriteComponentText);
  benchmark::RegisterBenchmark("Lumaro/ReadComponentText", ReadComponentText);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    Register();
  } catch (const std::exception& e) {
    std::cerr << "lumaro_bench: " << e.what() << '\n';
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
