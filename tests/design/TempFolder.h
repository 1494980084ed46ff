// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace LumaroTest {

// Makes a uniquely named directory when constructed and deletes the whole tree when destroyed, so
// a test can write and read files by names relative to it. Content passes in binary mode, so the
// bytes a test writes are the bytes it reads back.
class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-design-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs this writable buffer, which then
    // holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = std::filesystem::canonical(pattern);
  }
  ~TTempFolder() {
    // With an error_code a failed removal is ignored instead of thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const noexcept { return FPath; }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

  void Write(const std::string& name, const std::string& content) const {
    std::filesystem::create_directories((FPath / name).parent_path());
    std::ofstream(FPath / name, std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(FPath / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

private:
  std::filesystem::path FPath;
};

}  // namespace LumaroTest
