/*
 * Turns a value into the text a key line stores and back, and tells which section and key names
 * read back as written. Decoding takes off what encoding adds: the outer quotes and the escapes.
 */
#include "LineSyntax.h"

#include "TextEscape.h"

namespace Inifiles::Detail {

std::string DecodeStoredValue(std::string_view stored) {
  if (!IsQuoted(stored)) return std::string(stored);
  const std::string_view inner = stored.substr(1, stored.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    // An unknown escape, or a backslash at the very end, stays as it is: "C:\temp" decodes to
    // C:\temp, since \t is no escape here.
    if (c == '\\' && i + 1 < inner.size()) {
      const char n = inner[i + 1];
      if (n == '\\' || n == 'r' || n == 'n') {
        out += n == '\\' ? '\\' : n == 'r' ? '\r' : '\n';
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

bool StoredValueEquals(std::string_view stored, std::string_view value) {
  return IsQuoted(stored) ? DecodeStoredValue(stored) == value : stored == value;
}

void AppendEncodedValue(std::string& out, std::string_view value) {
  // A value that has its own outer quotes is not plain: it gets a second pair, and decoding strips
  // only that one.
  if (IsPlainValue(value)) {
    out += value;
    return;
  }
  out += '"';
  Textescape::AppendIniEscaped(out, value);
  out += '"';
}

bool IsStorableSection(std::string_view name) noexcept {
  return name.find(']') == std::string_view::npos && !HasLineBreak(name) && TrimBlanks(name).size() == name.size();
}

bool IsStorableKey(std::string_view name) noexcept {
  return name.find('=') == std::string_view::npos && !HasLineBreak(name) && TrimBlanks(name).size() == name.size() &&
         (name.empty() || (name.front() != ';' && name.front() != '#' && name.front() != '['));
}

}  // namespace Inifiles::Detail
