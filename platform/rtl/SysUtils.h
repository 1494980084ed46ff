// RTL stand-in, unit SysUtils: the exception base class, ASCII case folding and the quoting of
// names in messages.
#pragma once

#include "System.h"

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace Sysutils {

class Exception : public std::exception {
 public:
  explicit Exception(System::AnsiString message) : FMessage(std::move(message)) {}
  const System::AnsiString& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  System::AnsiString FMessage;
};

// ASCII-only case folding: names (classes, properties, components, INI sections and keys)
// compare this way whatever the code page, so bytes >= 0x80 never fold.
constexpr char LowerCaseChar(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperCaseChar(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `s` with every ASCII letter folded as LowerCaseChar, UpperCaseChar do it.
std::string LowerCase(std::string_view s);
std::string UpperCase(std::string_view s);

constexpr bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (LowerCaseChar(a[i]) != LowerCaseChar(b[i])) return false;
  return true;
}

// A hash that agrees with SameText (FNV-1a over the folded bytes).
constexpr std::size_t TextHash(std::string_view s) noexcept {
  std::size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(LowerCaseChar(c))) * 1099511628211ull;
  return h;
}

// `s` in double quotes: how messages name a path, a section or a key ("Cannot open file
// \"x.ini\": ..."). Inside, control characters, bytes of no well-formed UTF-8, '"' and '\\' are
// escaped (Textescape::AppendShown), so a message is one line of UTF-8 that cannot act on a
// terminal whatever the name holds.
std::string Quoted(std::string_view s);

// The text of an OS error number, as strerror gives it.
System::AnsiString SysErrorMessage(int errorCode);

}  // namespace Sysutils
