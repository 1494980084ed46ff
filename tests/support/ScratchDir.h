// A fresh folder for one test, removed with everything in it afterwards, and whole-file byte
// reading and writing for the files tests make and check.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace LumaroTest {

// Throws std::runtime_error naming the path when the file cannot be read or written.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Made under the system's temporary folder (TMPDIR), its path without symbolic links, so that
// it compares equal to the paths the code under test makes absolute.
class TScratchDir {
 public:
  TScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
    FPath = std::filesystem::canonical(pattern);
  }
  // A test may have taken the permissions away; the owner's are restored so the folder can go.
  ~TScratchDir() {
    std::error_code ignored;
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
  }
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const noexcept { return FPath; }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }
  // The same path as text, for interfaces that take a string.
  std::string File(const std::string& name) const { return (FPath / name).string(); }

  // Writes a file of the folder, making the folders on its way.
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories((FPath / name).parent_path());
    WriteBytes(FPath / name, bytes);
  }
  std::string Read(const std::string& name) const { return ReadBytes(FPath / name); }

  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const { return EntriesOf(FPath); }
  static std::vector<std::string> EntriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::filesystem::path FPath;
};

}  // namespace LumaroTest
