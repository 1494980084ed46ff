#include "IniFiles.h"

#include "FileIO.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Inifiles {

namespace {

constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

unsigned char AsciiLower(unsigned char c) noexcept { return (c >= 'A' && c <= 'Z') ? c | 0x20 : c; }

std::string_view TrimBlanks(std::string_view s) noexcept {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool HasLineBreak(std::string_view s) noexcept { return s.find_first_of("\r\n") != std::string_view::npos; }

std::size_t CaseFoldHash(std::string_view s, std::size_t seed = 14695981039346656037ull) noexcept {
  std::uint64_t h = seed;  // FNV-1a over the lower-cased bytes
  for (char c : s) h = (h ^ AsciiLower(static_cast<unsigned char>(c))) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

bool CaseFoldEqual(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(static_cast<unsigned char>(a[i])) != AsciiLower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct TNameHash {
  std::size_t operator()(std::string_view s) const noexcept { return CaseFoldHash(s); }
};
struct TNameEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept { return CaseFoldEqual(a, b); }
};

// Spreads the bits of a hash over the low ones that pick a slot.
std::size_t MixHash(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

std::size_t KeyHash(std::size_t section, std::string_view name) noexcept {
  return MixHash(CaseFoldHash(name, 14695981039346656037ull ^ (section * 0x9E3779B97F4A7C15ull)));
}

// The first key line of each (section, key), found by open addressing with linear probing: one
// flat array, no node per key. Keys are never removed. `Matches(line)` tells whether the key line
// `line` is the key looked for; it is asked only for lines of equal hash.
class TKeyIndex {
public:
  void Reserve(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity * 3 < count * 4) capacity *= 2;
    if (capacity > FSlots.size()) Rehash(capacity);
  }

  template <class M>
  std::size_t Find(std::size_t hash, M&& matches) const {
    if (FSlots.empty()) return NoIndex;
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const TSlot& slot = FSlots[i];
      if (slot.Line == NoIndex) return NoIndex;
      if (slot.Hash == hash && matches(slot.Line)) return slot.Line;
    }
  }

  // Adds `line` under `hash` unless a matching line is there already (that one stays).
  template <class M>
  void Insert(std::size_t hash, std::size_t line, M&& matches) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (slot.Line == NoIndex) {
        slot = TSlot{hash, line};
        ++FCount;
        return;
      }
      if (slot.Hash == hash && matches(slot.Line)) return;
    }
  }

private:
  struct TSlot {
    std::size_t Hash = 0;
    std::size_t Line = NoIndex;
  };

  void Rehash(std::size_t capacity) {
    std::vector<TSlot> old(capacity);
    old.swap(FSlots);
    const std::size_t mask = capacity - 1;
    for (const TSlot& slot : old) {
      if (slot.Line == NoIndex) continue;
      std::size_t i = slot.Hash & mask;
      while (FSlots[i].Line != NoIndex) i = (i + 1) & mask;
      FSlots[i] = slot;
    }
  }

  std::vector<TSlot> FSlots;  // size 0 or a power of two, at most three quarters used
  std::size_t FCount = 0;
};

bool IsQuoted(std::string_view v) noexcept { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

// A value as stored on its line -> the value it stands for.
std::string DecodeValue(std::string_view raw) {
  if (!IsQuoted(raw)) return std::string(raw);
  const std::string_view inner = raw.substr(1, raw.size() - 2);
  std::string out;
  out.reserve(inner.size());
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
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

bool StoredValueEquals(std::string_view raw, std::string_view value) {
  return IsQuoted(raw) ? DecodeValue(raw) == value : raw == value;
}

bool IsPlainValue(std::string_view v) noexcept {
  return !HasLineBreak(v) && (v.empty() || (!IsBlank(v.front()) && !IsBlank(v.back()))) && !IsQuoted(v);
}

void AppendEncodedValue(std::string& out, std::string_view v) {
  if (IsPlainValue(v)) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  out += '"';
}

bool IsStorableSection(std::string_view s) noexcept {
  return s.find(']') == std::string_view::npos && !HasLineBreak(s) && TrimBlanks(s).size() == s.size();
}

bool IsStorableKey(std::string_view k) noexcept {
  return k.find('=') == std::string_view::npos && !HasLineBreak(k) && TrimBlanks(k).size() == k.size() &&
         (k.empty() || (k.front() != ';' && k.front() != '#' && k.front() != '['));
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

}  // namespace

class TMemIniFile::TDocument {
public:
  explicit TDocument(std::string text) : FBuffer(std::move(text)) { Parse(); }

  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const {
    const std::size_t s = FindSection(section);
    if (s == NoIndex) return std::nullopt;
    const std::size_t line = FindKey(s, key);
    if (line == NoIndex) return std::nullopt;
    return RawValue(FLines[line]);
  }

  bool HasSection(std::string_view section) const { return FindSection(section) != NoIndex; }

  void SectionNames(Classes::TStringList& names) const {
    names.Clear();
    names.Reserve(FSections.size());
    for (const TSection& s : FSections) names.Add(AnsiString(s.Name));
  }

  void KeyNames(std::string_view section, Classes::TStringList& keys) const {
    keys.Clear();
    const std::size_t s = FindSection(section);
    if (s == NoIndex) return;
    const TSection& sec = FSections[s];
    auto addIfFirst = [&](std::size_t i) {
      const TLine& line = FLines[i];
      if (line.Kind != TKind::Key) return;
      const std::string_view name = KeyName(line);
      if (FindKey(s, name) == i) keys.Add(AnsiString(name));
    };
    for (std::size_t i = sec.Header + 1; i < sec.End; ++i) addIfFirst(i);
    for (std::size_t i : sec.Added) addIfFirst(i);
  }

  void Write(std::string_view section, std::string_view key, std::string_view value) {
    std::size_t s = FindSection(section);
    const bool newSection = s == NoIndex;
    if (newSection && !IsStorableSection(section))
      throw EIniFileException("Cannot write section " + Quoted(section) +
                              ": a section name must not hold ']', CR or LF, nor start or end with a blank");
    const std::size_t existing = newSection ? NoIndex : FindKey(s, key);
    if (existing == NoIndex) {
      if (!IsStorableKey(key))
        throw EIniFileException("Cannot write key " + Quoted(key) + " in section " + Quoted(section) +
                                ": a key must not hold '=', CR or LF, nor start or end with a blank, nor start "
                                "with ';', '#' or '['");
    }
    if (newSection) s = AddSection(section);

    if (existing != NoIndex) {
      TLine& line = FLines[existing];
      if (StoredValueEquals(RawValue(line), value)) return;  // keep the line's bytes
      std::string text(KeyName(line));
      text += '=';
      AppendEncodedValue(text, value);
      SetOwnedText(line, std::move(text));
      return;
    }
    std::string text(key);
    text += '=';
    AppendEncodedValue(text, value);
    FLines.push_back(OwnedKeyLine(std::move(text), key.size(), s));
    AddKey(s, key, FLines.size() - 1);
    FSections[s].Added.push_back(FLines.size() - 1);
  }

  // Every line is written once: those read, then those that writing added.
  std::size_t LineCount() const noexcept { return FLines.size(); }

  // Calls emit(text) for every line in the order it is written.
  template <class F>
  void ForEachLine(F&& emit) const {
    std::size_t s = 0;
    for (std::size_t i = 0; i < FReadLineCount; ++i) {
      emit(LineText(FLines[i]));
      while (s < FReadSectionCount && FSections[s].Anchor < i) ++s;
      if (s < FReadSectionCount && FSections[s].Anchor == i)
        for (std::size_t added : FSections[s].Added) emit(LineText(FLines[added]));
    }
    for (std::size_t n = FReadSectionCount; n < FSections.size(); ++n) {
      emit(LineText(FLines[FSections[n].Header]));
      for (std::size_t added : FSections[n].Added) emit(LineText(FLines[added]));
    }
  }

  std::string Render() const {
    std::size_t size = 0;
    ForEachLine([&](std::string_view text) { size += text.size() + 2; });
    std::string out;
    out.reserve(size);
    ForEachLine([&](std::string_view text) {
      out += text;
      out += "\r\n";
    });
    return out;
  }

private:
  enum class TKind : std::uint8_t { Other, Section, Key };

  // One line of the document, without its line end. Its text lies in FBuffer, or in FTexts[Owned]
  // once it was (re)written. Key and value positions count from the start of the line.
  struct TLine {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    std::size_t KeyOffset = 0;
    std::size_t KeyLength = 0;
    std::size_t ValueOffset = 0;
    std::size_t ValueLength = 0;
    std::size_t Owned = NoIndex;
    std::size_t Section = NoIndex;  // of a key line that counts (first block of its section)
    TKind Kind = TKind::Other;
  };

  // The first occurrence of a section. Its lines as read are [Header, End); keys that writing adds
  // are written after line Anchor, its last key line as read (or Header).
  struct TSection {
    std::string_view Name;
    std::size_t Header;
    std::size_t Anchor;
    std::size_t End;
    std::vector<std::size_t> Added;
  };

  std::string_view LineText(const TLine& line) const {
    if (line.Owned != NoIndex) return FTexts[line.Owned];
    return std::string_view(FBuffer).substr(line.Offset, line.Length);
  }
  std::string_view KeyName(const TLine& line) const { return LineText(line).substr(line.KeyOffset, line.KeyLength); }
  std::string_view RawValue(const TLine& line) const {
    return LineText(line).substr(line.ValueOffset, line.ValueLength);
  }

  // The first key line of `key` in section `s`, or NoIndex.
  std::size_t FindKey(std::size_t s, std::string_view key) const {
    return FKeys.Find(KeyHash(s, key), [&](std::size_t line) { return KeyMatches(line, s, key); });
  }
  void AddKey(std::size_t s, std::string_view key, std::size_t line) {
    FKeys.Insert(KeyHash(s, key), line, [&](std::size_t other) { return KeyMatches(other, s, key); });
  }
  bool KeyMatches(std::size_t line, std::size_t s, std::string_view key) const {
    return FLines[line].Section == s && CaseFoldEqual(KeyName(FLines[line]), key);
  }

  std::size_t FindSection(std::string_view name) const {
    const auto it = FSectionIndex.find(name);
    return it == FSectionIndex.end() ? NoIndex : it->second;
  }

  void SetOwnedText(TLine& line, std::string text) {
    if (line.Owned == NoIndex) {
      line.Owned = FTexts.size();
      FTexts.push_back(std::move(text));
    } else {
      FTexts[line.Owned] = std::move(text);
    }
    line.Offset = 0;
    line.Length = FTexts[line.Owned].size();
    line.KeyOffset = 0;
    line.ValueOffset = line.KeyLength + 1;
    line.ValueLength = line.Length - line.ValueOffset;
  }

  TLine OwnedKeyLine(std::string text, std::size_t keyLength, std::size_t section) {
    TLine line;
    line.Kind = TKind::Key;
    line.Section = section;
    line.KeyLength = keyLength;
    SetOwnedText(line, std::move(text));
    return line;
  }

  std::size_t AddSection(std::string_view name) {
    TLine header;
    header.Owned = FTexts.size();
    FTexts.push_back("[" + std::string(name) + "]");
    header.Length = FTexts.back().size();
    header.Kind = TKind::Section;
    FLines.push_back(header);
    const std::size_t index = FLines.size() - 1;
    FSections.push_back(TSection{FNames.emplace_back(name), index, index, index + 1, {}});
    FSectionIndex.emplace(FSections.back().Name, FSections.size() - 1);
    return FSections.size() - 1;
  }

  void Parse() {
    const char* const data = FBuffer.data();
    const std::size_t size = FBuffer.size();
    const std::size_t lineEstimate = static_cast<std::size_t>(std::count(FBuffer.begin(), FBuffer.end(), '\n')) + 1;
    FLines.reserve(lineEstimate);
    FKeys.Reserve(lineEstimate);

    auto find = [&](char c, std::size_t from) -> std::size_t {
      const void* p = std::memchr(data + from, c, size - from);
      return p ? static_cast<std::size_t>(static_cast<const char*>(p) - data) : size;
    };
    std::size_t nextLF = find('\n', 0), nextCR = find('\r', 0);
    std::size_t current = NoIndex;  // section receiving key lines; none before the first, or in a repeat
    std::size_t open = NoIndex;     // section whose block is being read
    std::size_t pos = 0;
    while (pos < size) {
      if (nextLF < pos) nextLF = find('\n', pos);
      if (nextCR < pos) nextCR = find('\r', pos);
      const std::size_t end = std::min(nextLF, nextCR);
      const std::string_view text(data + pos, end - pos);
      const std::size_t index = FLines.size();

      TLine line;
      line.Offset = pos;
      line.Length = text.size();
      std::size_t b = 0;
      while (b < text.size() && IsBlank(text[b])) ++b;
      bool handled = b == text.size() || text[b] == ';' || text[b] == '#';
      if (!handled && text[b] == '[') {
        const std::size_t close = text.find(']', b + 1);
        if (close != std::string_view::npos) {
          handled = true;
          line.Kind = TKind::Section;
          if (open != NoIndex) FSections[open].End = index;
          const std::string_view name = TrimBlanks(text.substr(b + 1, close - b - 1));
          const auto [it, added] = FSectionIndex.emplace(name, FSections.size());
          if (added) {
            FSections.push_back(TSection{name, index, index, index + 1, {}});
            current = open = it->second;
          } else {
            current = open = NoIndex;
          }
        }
      }
      if (!handled && current != NoIndex) {
        const std::size_t eq = text.find('=', b);
        if (eq != std::string_view::npos) {
          std::size_t keyEnd = eq;
          while (keyEnd > b && IsBlank(text[keyEnd - 1])) --keyEnd;
          std::size_t v = eq + 1, vEnd = text.size();
          while (v < vEnd && IsBlank(text[v])) ++v;
          while (vEnd > v && IsBlank(text[vEnd - 1])) --vEnd;
          line.Kind = TKind::Key;
          line.KeyOffset = b;
          line.KeyLength = keyEnd - b;
          line.ValueOffset = v;
          line.ValueLength = vEnd - v;
          line.Section = current;
          FSections[current].Anchor = index;
        }
      }
      FLines.push_back(line);
      if (line.Kind == TKind::Key) AddKey(current, KeyName(line), index);

      pos = end + 1;
      if (end < size && data[end] == '\r' && pos < size && data[pos] == '\n') ++pos;
    }
    if (open != NoIndex) FSections[open].End = FLines.size();
    FReadLineCount = FLines.size();
    FReadSectionCount = FSections.size();
  }

  const std::string FBuffer;
  std::vector<TLine> FLines;                   // lines as read, then lines that writing added
  std::size_t FReadLineCount = 0;
  std::vector<TSection> FSections;             // sections as read, then sections that writing added
  std::size_t FReadSectionCount = 0;
  std::unordered_map<std::string_view, std::size_t, TNameHash, TNameEqual> FSectionIndex;
  TKeyIndex FKeys;
  std::vector<std::string> FTexts;             // texts of lines written in memory
  std::deque<std::string> FNames;              // sections that writing added; a deque keeps them in place
};

TMemIniFile::TMemIniFile(const AnsiString& fileName) : FFileName(fileName) {
  std::optional<AnsiString> bytes;
  if (!fileName.IsEmpty()) bytes = Fileio::ReadWholeFile(fileName);
  FDocument = std::make_unique<TDocument>(bytes ? std::move(bytes->str()) : std::string());
}

TMemIniFile::~TMemIniFile() = default;
TMemIniFile::TMemIniFile(TMemIniFile&&) noexcept = default;
TMemIniFile& TMemIniFile::operator=(TMemIniFile&&) noexcept = default;

AnsiString TMemIniFile::ReadString(std::string_view section, std::string_view key, const AnsiString& defaultValue) const {
  const std::optional<std::string_view> raw = FDocument->FindValue(section, key);
  return raw ? AnsiString(DecodeValue(*raw)) : defaultValue;
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FDocument->HasSection(section); }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FDocument->FindValue(section, key).has_value();
}

void TMemIniFile::ReadSections(Classes::TStringList& names) const { FDocument->SectionNames(names); }

void TMemIniFile::ReadSection(std::string_view section, Classes::TStringList& keys) const {
  FDocument->KeyNames(section, keys);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  FDocument->Write(section, key, value);
}

void TMemIniFile::UpdateFile() const {
  if (FFileName.IsEmpty())
    throw Classes::EFCreateError("Cannot write the INI document: it is bound to no file (it was created with an empty path)");
  Fileio::ReplaceFileAtomically(FFileName, FDocument->Render());
}

void TMemIniFile::SetStrings(const Classes::TStringList& list) {
  FDocument = std::make_unique<TDocument>(std::move(list.Text().str()));
}

void TMemIniFile::GetStrings(Classes::TStringList& list) const {
  list.Clear();
  list.Reserve(FDocument->LineCount());
  FDocument->ForEachLine([&](std::string_view text) { list.Add(AnsiString(text)); });
}

}  // namespace Inifiles
