// Private to the INI document: the reading and writing rules of one line (see IniFiles.h) —
// where a key line's key and value lie, how a value is stored, which names a file can hold.
#pragma once

#include "LineScan.h"
#include "NameIndex.h"

#include <IniLines.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace Inifiles::Detail {

inline bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

inline std::string_view TrimBlanks(std::string_view s) noexcept {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// What line `text` (without its line end) is, wherever it stands: whether the document reads a
// key line depends on the section it follows. `equals` is the position of its first '=' (the
// text's size when it holds none). For a section header, `name` receives the section's name.
[[gnu::always_inline]] inline TIniLineKind KindOfLine(std::string_view text, std::size_t equals,
                                                      std::string_view& name) noexcept {
  std::size_t b = 0;
  while (b < text.size() && IsBlank(text[b])) ++b;
  if (b == text.size()) return TIniLineKind::Blank;
  if (text[b] == ';' || text[b] == '#') return TIniLineKind::Comment;
  if (text[b] == '[') {
    const char* const open = text.data() + b + 1;
    if (const void* close = std::memchr(open, ']', text.size() - b - 1)) {
      name = TrimBlanks(std::string_view(open, static_cast<std::size_t>(static_cast<const char*>(close) - open)));
      return TIniLineKind::Section;
    }
  }
  return equals < text.size() ? TIniLineKind::Key : TIniLineKind::Other;
}

// The key of a key line (a line of a section holding '='): the text before its first '=',
// without surrounding blanks. `equals`, when known, is the position of that '='.
[[gnu::always_inline]] inline std::string_view KeyOfLine(std::string_view text, std::size_t equals = NoIndex) noexcept {
  std::size_t b = 0;  // a key line is never empty: it holds '='
  while (IsBlank(text[b])) ++b;
  std::size_t keyEnd = equals != NoIndex ? equals : FindEqualsSign(text, b);
  while (keyEnd > b && IsBlank(text[keyEnd - 1])) --keyEnd;
  return std::string_view(text.data() + b, keyEnd - b);
}

// The value as stored of a key line whose key ends at `keyEnd`: the text after the first '=',
// without surrounding blanks.
[[gnu::always_inline]] inline std::string_view ValueOfLine(std::string_view text, std::size_t keyEnd) noexcept {
  std::size_t v = keyEnd;
  while (text[v] != '=') ++v;  // blanks only, up to the '=' the key ends before
  std::size_t vEnd = text.size();
  for (++v; v < vEnd && IsBlank(text[v]);) ++v;
  while (vEnd > v && IsBlank(text[vEnd - 1])) --vEnd;
  return std::string_view(text.data() + v, vEnd - v);
}

inline bool IsQuoted(std::string_view v) noexcept { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

// The value a stored value stands for: unwrapped and unescaped when quoted, else as it is.
std::string DecodeStoredValue(std::string_view stored);

// Does the stored value `stored` stand for `value`?
bool StoredValueEquals(std::string_view stored, std::string_view value);

// Does `value` read back as itself when stored as it is (no quotes, no escapes)?
inline bool IsPlainValue(std::string_view v) noexcept {
  return (v.empty() || (!IsBlank(v.front()) && !IsBlank(v.back()))) && !IsQuoted(v) && !HasLineBreak(v);
}

// Appends `value` as a key line stores it: as it is when it reads back so, else quoted with its
// backslashes, CRs and LFs escaped.
void AppendEncodedValue(std::string& out, std::string_view value);

// Can a file hold a section, a key of this name, so that it reads back as written?
bool IsStorableSection(std::string_view name) noexcept;
bool IsStorableKey(std::string_view name) noexcept;

}  // namespace Inifiles::Detail
