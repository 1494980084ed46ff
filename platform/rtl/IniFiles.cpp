#include "IniFiles.h"

#include "FileIO.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Inifiles {

namespace {

constexpr std::size_t NoIndex = static_cast<std::size_t>(-1);

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) noexcept {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Two searches for one byte each: find_first_of would search its set once per byte of `s`.
bool HasLineBreak(std::string_view s) noexcept {
  return s.find('\r') != std::string_view::npos || s.find('\n') != std::string_view::npos;
}

// Names are hashed and compared eight bytes at a time: the 1096 look-ups of a translation file and
// the index of every key line are most of the work of reading one.
[[gnu::always_inline]] inline std::uint64_t Load64(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint64_t Load32(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The bytes of a name shorter than eight as one word: the same name always gives the same word,
// and names of one length give equal words only when their bytes are equal.
[[gnu::always_inline]] inline std::uint64_t LoadShort(const char* p, std::size_t n) noexcept {
  if (n >= 4) return Load32(p) | (Load32(p + n - 4) << 32);
  if (n == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
         static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// `x` with the ASCII capitals of its bytes made small.
std::uint64_t FoldWord(std::uint64_t x) noexcept {
  constexpr std::uint64_t Ones = 0x0101010101010101ull;
  const std::uint64_t ascii = ~x & (Ones * 0x80);
  const std::uint64_t low = x & (Ones * 0x7F);
  const std::uint64_t atLeastA = low + Ones * (0x80 - 'A');  // high bit set where low >= 'A'
  const std::uint64_t aboveZ = low + Ones * (0x7F - 'Z');    // high bit set where low > 'Z'
  return x | ((ascii & atLeastA & ~aboveZ) >> 2);
}

// Equal for names equal ignoring ASCII case: such names differ at most in bit 5 (0x20) of their
// letters, which the hash sets in every byte. Names of up to 32 bytes (most) take no loop.
[[gnu::always_inline]] inline std::size_t CaseFoldHash(std::string_view s, std::uint64_t seed = 0x243F6A8885A308D3ull) noexcept {
  constexpr std::uint64_t CaseBits = 0x2020202020202020ull;
  std::uint64_t h = seed ^ (s.size() * 0x9E3779B97F4A7C15ull);
  auto mix = [&h](std::uint64_t w) { h = (h ^ (w | CaseBits)) * 0xBF58476D1CE4E5B9ull; };  // MixHash finishes
  const char* p = s.data();
  const std::size_t n = s.size();
  if (n < 8) {
    mix(LoadShort(p, n));
  } else if (n <= 16) {
    mix(Load64(p));
    mix(Load64(p + n - 8));  // overlaps the word before it when n < 16
  } else {
    std::size_t i = 0;
    for (; i + 16 < n; i += 16) {
      mix(Load64(p + i));
      mix(Load64(p + i + 8));
    }
    mix(Load64(p + n - 16));
    mix(Load64(p + n - 8));
  }
  return static_cast<std::size_t>(h);
}

[[gnu::always_inline]] inline bool WordsEqualIgnoringCase(std::uint64_t a, std::uint64_t b) noexcept {
  return a == b || FoldWord(a) == FoldWord(b);
}

[[gnu::always_inline]] inline bool CaseFoldEqual(std::string_view a, std::string_view b) noexcept {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (n < 8) return WordsEqualIgnoringCase(LoadShort(a.data(), n), LoadShort(b.data(), n));
  for (std::size_t i = 0; i + 8 < n; i += 8)
    if (!WordsEqualIgnoringCase(Load64(a.data() + i), Load64(b.data() + i))) return false;
  return WordsEqualIgnoringCase(Load64(a.data() + n - 8), Load64(b.data() + n - 8));
}

// A digest equal for names equal ignoring ASCII case, like CaseFoldHash but from two independent
// multiply chains: the look-ups that follow a file's order take one for each key.
[[gnu::always_inline]] inline std::uint64_t CaseFoldDigest(std::string_view s) noexcept {
  constexpr std::uint64_t CaseBits = 0x2020202020202020ull;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full;
  if (n < 8) {
    a ^= LoadShort(p, n) | CaseBits;
  } else {
    for (std::size_t i = 0; i + 16 < n; i += 16) {
      a = (a ^ (Load64(p + i) | CaseBits)) * 0xBF58476D1CE4E5B9ull;
      b = (b ^ (Load64(p + i + 8) | CaseBits)) * 0x94D049BB133111EBull;
    }
    a ^= Load64(p + (n >= 16 ? n - 16 : 0)) | CaseBits;
    b ^= Load64(p + n - 8) | CaseBits;
  }
  std::uint64_t x = a * 0xFF51AFD7ED558CCDull ^ std::rotl(b * 0xC4CEB9FE1A85EC53ull, 32);
  x = (x ^ (x >> 32)) * 0xD6E8FEB86659FD93ull;
  return x ^ (x >> 32);
}

// Spreads the bits of a hash over the low ones that pick a slot.
[[gnu::always_inline]] inline std::size_t MixHash(std::uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

[[gnu::always_inline]] inline std::size_t SectionHash(std::string_view name) noexcept { return MixHash(CaseFoldHash(name)); }

[[gnu::always_inline]] inline std::size_t KeyHash(std::string_view name) noexcept { return MixHash(CaseFoldHash(name, 0x13198A2E03707344ull)); }

// The first key line of each key of a section, or the first occurrence of each section, found by
// open addressing with linear probing: one flat array, no node per entry. Entries are never
// removed. `Matches(entry)` tells whether the entry stored is the one looked for; it is asked only
// for entries of equal hash.
class TNameIndex {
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

  // Adds `line` under `hash` unless a matching entry is there already (that one stays); returns
  // the entry the index holds now.
  template <class M>
  std::size_t Insert(std::size_t hash, std::size_t line, M&& matches) {
    if ((FCount + 1) * 4 > FSlots.size() * 3) Rehash(FSlots.empty() ? 16 : FSlots.size() * 2);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      TSlot& slot = FSlots[i];
      if (slot.Line == NoIndex) {
        slot = TSlot{hash, line};
        ++FCount;
        return line;
      }
      if (slot.Hash == hash && matches(slot.Line)) return slot.Line;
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

// Where a line ends (its first CR or LF, or the end of the buffer) and its first '=' (or its end
// when it holds none).
struct TLineScan {
  std::size_t End;
  std::size_t Equals;
};

// Splits a buffer into lines 64 bytes at a time: one pass of compares gives a bit for each CR or LF
// and for each '=', and each line then costs a few bit operations.
class TLineScanner {
public:
  TLineScanner(const char* data, std::size_t size) noexcept : FData(data), FSize(size) { Load(0); }

  // The line starting at `from`; calls come with ascending line starts.
  [[gnu::always_inline]] TLineScan Scan(std::size_t from) noexcept {
    while (from >= FBlock + 64) Load(FBlock + 64);
    std::size_t equals = NoIndex;
    std::uint64_t after = ~0ull << (from - FBlock);  // the bits of the bytes from `from` on
    for (;;) {
      const std::uint64_t ends = FEnds & after;
      if (equals == NoIndex) {
        std::uint64_t equalSigns = FEquals & after;
        if (ends) equalSigns &= (ends & (0 - ends)) - 1;  // those before the line end only
        if (equalSigns) equals = FBlock + static_cast<std::size_t>(std::countr_zero(equalSigns));
      }
      if (ends) {
        const std::size_t end = FBlock + static_cast<std::size_t>(std::countr_zero(ends));
        return {end, equals == NoIndex ? end : equals};
      }
      if (FBlock + 64 >= FSize) return {FSize, equals == NoIndex ? FSize : equals};
      Load(FBlock + 64);
      after = ~0ull;
    }
  }

private:
  [[gnu::always_inline]] void Load(std::size_t block) noexcept {
    FBlock = block;
    FEnds = FEquals = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (block + 64 <= FSize) {
      const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), eq = _mm_set1_epi8('=');
      for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + block + 16 * i));
        const auto ends = static_cast<std::uint16_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        const auto equalSigns = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, eq)));
        FEnds |= static_cast<std::uint64_t>(ends) << (16 * i);
        FEquals |= static_cast<std::uint64_t>(equalSigns) << (16 * i);
      }
      return;
    }
#endif
    const std::size_t n = FSize - block < 64 ? FSize - block : 64;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = FData[block + i];
      if (c == '\r' || c == '\n') FEnds |= 1ull << i;
      if (c == '=') FEquals |= 1ull << i;
    }
  }

  const char* FData;
  std::size_t FSize;
  std::size_t FBlock = 0;      // the bytes [FBlock, FBlock + 64) are in the masks
  std::uint64_t FEnds = 0;     // bit i: byte FBlock + i is CR or LF
  std::uint64_t FEquals = 0;   // bit i: byte FBlock + i is '='
};

// The LF bytes of data[0, size), to size the line table before reading.
std::size_t CountLineFeeds(const char* data, std::size_t size) noexcept {
  std::size_t count = 0, i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i lf = _mm_set1_epi8('\n');
  auto block = [&](std::size_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), lf);
  };
  while (i + 64 <= size) {
    // Byte counters subtract the compare masks (-1 per LF), four per round for at most 63 rounds
    // (252 at most, no overflow), then are summed.
    __m128i counters = _mm_setzero_si128();
    for (int rounds = 0; rounds < 63 && i + 64 <= size; ++rounds, i += 64)
      counters = _mm_sub_epi8(_mm_sub_epi8(counters, _mm_add_epi8(block(i), block(i + 16))),
                              _mm_add_epi8(block(i + 32), block(i + 48)));
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

// The position of the first '=' of text[from, size), or npos. Keys are short, so the first
// sixteen bytes usually hold it.
[[gnu::always_inline]] inline std::size_t FindEqualsSign(std::string_view text, std::size_t from) noexcept {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i eq = _mm_set1_epi8('=');
  for (; from + 16 <= text.size(); from += 16) {
    const unsigned found = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from)), eq)));
    if (found) return from + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  for (; from < text.size(); ++from)
    if (text[from] == '=') return from;
  return std::string_view::npos;
}

// The key of a key line (a line of a section holding '='): the text before its first '=',
// without surrounding blanks.
// `equals`, when known, is the position of that '='.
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

bool IsQuoted(std::string_view v) noexcept { return v.size() >= 2 && v.front() == '"' && v.back() == '"'; }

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


// Hidden: nothing outside this file calls it, so its members bind and inline within the library.
class [[gnu::visibility("hidden")]] TMemIniFile::TDocument {
public:
  explicit TDocument(std::string text) : FBuffer(std::move(text)) { Parse(); }

  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const {
    const std::size_t s = FindSection(section);
    if (s == NoIndex) return std::nullopt;
    std::size_t keyEnd = 0;
    const std::size_t line = FindKey(s, key, &keyEnd);
    if (line == NoIndex) return std::nullopt;
    return ValueOfLine(LineText(FLines[line]), keyEnd);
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
      if (KindOf(line) != TKind::Key) return;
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
    // Also for a key the file already holds: "[a=1" is a key line only while no ']' follows.
    if (!IsStorableKey(key))
      throw EIniFileException("Cannot write key " + Quoted(key) + " in section " + Quoted(section) +
                              ": a key must not hold '=', CR or LF, nor start or end with a blank, nor start "
                              "with ';', '#' or '['");
    const std::size_t existing = newSection ? NoIndex : FindKey(s, key);
    if (newSection) s = AddSection(section);

    if (existing != NoIndex) {
      TLine& line = FLines[existing];
      if (StoredValueEquals(RawValue(line), value)) return;  // keep the line's bytes
      const std::string_view name = KeyName(line);
      std::string text;
      text.reserve(name.size() + value.size() + 3);
      text += name;
      text += '=';
      AppendEncodedValue(text, value);
      SetOwnedText(line, std::move(text));
      return;
    }
    std::string text;
    text.reserve(key.size() + value.size() + 3);
    text += key;
    text += '=';
    AppendEncodedValue(text, value);
    FLines.push_back(OwnedKeyLine(std::move(text)));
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
    // Lines kept as read that follow each other in FBuffer, each ending in CR LF there, are
    // already the bytes to write: such a run is copied whole (most of a big file that a save
    // changes in one section).
    const char* const buffer = FBuffer.data();
    const char* runStart = nullptr;
    const char* runEnd = nullptr;
    auto flush = [&] {
      if (runStart) out.append(runStart, static_cast<std::size_t>(runEnd - runStart));
      runStart = runEnd = nullptr;
    };
    const std::less<const char*> before;
    ForEachLine([&](std::string_view text) {
      const char* p = text.data();
      const std::size_t n = text.size();
      const bool inBuffer = !before(p, buffer) && before(p, buffer + FBuffer.size());
      if (inBuffer && FBuffer.size() - static_cast<std::size_t>(p - buffer) >= n + 2 && p[n] == '\r' && p[n + 1] == '\n') {
        if (p != runEnd) {
          flush();
          runStart = p;
        }
        runEnd = p + n + 2;
        return;
      }
      flush();
      out.append(p, n);
      out.push_back('\r');
      out.push_back('\n');
    });
    flush();
    return out;
  }

private:
  enum class TKind : std::uint8_t { Other, Section, Key };

  static constexpr std::uint64_t MaxLineLength = (1ull << 40) - 1;
  static constexpr std::uint64_t NoEquals = (1ull << 21) - 1;

  // One line of the document, without its line end: its text lies in FBuffer at Where, or is
  // FTexts[Where] once it was (re)written. Sixteen bytes, as a big file has many lines; the key and
  // the value of a key line are found again in its text when asked for.
  // Bits holds, from the lowest: the length of a line in FBuffer (40 bits); for a key line in
  // FBuffer, where its first '=' is, when below NoEquals (21), so that its key needs no search;
  // Owned (1); the TKind (2).
  struct TLine {
    std::size_t Where = 0;
    std::uint64_t Bits = NoEquals << 40;

    static TLine Make(std::size_t where, std::uint64_t length, std::uint64_t equals, TKind kind) noexcept {
      return TLine{where, length | equals << 40 | static_cast<std::uint64_t>(kind) << 62};
    }
    std::size_t Length() const noexcept { return static_cast<std::size_t>(Bits & MaxLineLength); }
    std::uint64_t Equals() const noexcept { return Bits >> 40 & NoEquals; }
    bool Owned() const noexcept { return (Bits >> 61 & 1) != 0; }
    void MakeOwned(std::size_t text) noexcept {
      Where = text;
      Bits = (Bits & (3ull << 62)) | NoEquals << 40 | 1ull << 61;
    }
  };
  static TKind KindOf(const TLine& line) noexcept { return static_cast<TKind>(line.Bits >> 62); }

  static constexpr std::size_t MaxChain = 4096;

  // The first occurrence of a section. Its lines as read are [Header, End), KeyLines of them key
  // lines; keys that writing adds are written after line Anchor, its last key line as read (or
  // Header). Reading a file only splits it into lines, so sections nobody asks for cost no more.
  // Look-ups that follow the order of the section's key lines need no index: while each look-up
  // found its key on the next key line, the keys of the lines before ChainNext are all in a Bloom
  // filter, and a key the filter has never seen is not among them, so that line is the first of
  // its key. Any other look-up (a key out of order, asked for again, or one the filter merely
  // might hold) builds the index (BuildIndex), which then answers every look-up of the section.
  struct TSection {
    std::string_view Name;
    std::size_t Header;
    std::size_t Anchor;
    std::size_t End;
    std::size_t KeyLines;
    std::vector<std::size_t> Added;
    mutable TNameIndex Keys;
    mutable std::vector<std::size_t> Repeated;  // key lines as read whose key an earlier one holds, ascending
    mutable bool Indexed;                       // are Keys and Repeated built?
    mutable std::size_t ChainNext = 0;          // while not Indexed
    mutable std::size_t ChainCount = 0;         // keys in ChainBloom
    mutable std::vector<std::uint64_t> ChainBloom;
  };

  std::string_view LineText(const TLine& line) const {
    if (line.Owned()) return FTexts[line.Where];
    return std::string_view(FBuffer.data() + line.Where, line.Length());
  }
  static std::size_t EqualsOf(const TLine& line) noexcept {
    return line.Equals() == NoEquals ? NoIndex : static_cast<std::size_t>(line.Equals());  // owned lines hold NoEquals
  }
  std::string_view KeyName(const TLine& line) const { return KeyOfLine(LineText(line), EqualsOf(line)); }
  std::string_view RawValue(const TLine& line) const {
    const std::string_view text = LineText(line);
    const std::string_view key = KeyOfLine(text, EqualsOf(line));
    return ValueOfLine(text, static_cast<std::size_t>(key.data() + key.size() - text.data()));
  }
  // Does key line `line` hold `key`? `keyEnd`, when given, receives where its key ends in its text.
  [[gnu::always_inline]] bool KeyMatches(std::size_t line, std::string_view key, std::size_t* keyEnd = nullptr) const {
    const TLine& l = FLines[line];
    const std::string_view text = LineText(l);
    const std::string_view name = KeyOfLine(text, EqualsOf(l));
    if (!CaseFoldEqual(name, key)) return false;
    if (keyEnd) *keyEnd = static_cast<std::size_t>(name.data() + name.size() - text.data());
    return true;
  }

  [[gnu::noinline]] void BuildIndex(const TSection& section) const {
    section.Repeated.clear();  // a build that failed half-way starts again
    if (section.KeyLines) section.Keys.Reserve(section.KeyLines);
    for (std::size_t i = section.Header + 1; i < section.End; ++i) {
      if (KindOf(FLines[i]) != TKind::Key) continue;
      const std::string_view name = KeyName(FLines[i]);
      if (section.Keys.Insert(KeyHash(name), i, [&](std::size_t other) { return KeyMatches(other, name); }) != i)
        section.Repeated.push_back(i);
    }
    section.Indexed = true;
    section.ChainBloom = {};  // only now: until the index answers, the chain must keep its keys
  }

  // The first key line of `key` in section `s`, or NoIndex; `keyEnd`, when given, receives where
  // the key ends in the line's text.
  // Keys are mostly asked for in the order a file holds them (a component reading or writing its
  // texts), so the key line after the one last found is tried before the index.
  std::size_t FindKey(std::size_t s, std::string_view key, std::size_t* keyEnd = nullptr) const {
    const TSection& section = FSections[s];
    if (!section.Indexed) {
      const std::size_t line = FindChainedKey(section, key, keyEnd);
      if (!section.Indexed) return line;
    }
    std::size_t next = FLastKey + 1;
    if (next <= section.Header || next >= section.End) next = section.Header + 1;
    if (next < section.End && KindOf(FLines[next]) == TKind::Key &&
        (section.Repeated.empty() || !std::binary_search(section.Repeated.begin(), section.Repeated.end(), next))) {
      if (KeyMatches(next, key, keyEnd)) {
        FLastKey = next;
        return next;
      }
    }
    return FindIndexedKey(section, key, keyEnd);
  }
  // The first key line of `key` while `section` follows the chain (see TSection); otherwise it
  // builds the index and returns NoIndex.
  [[gnu::always_inline]] std::size_t FindChainedKey(const TSection& section, std::string_view key, std::size_t* keyEnd) const {
    if (section.ChainBloom.empty())  // 32 bits a key at least: three probes then rarely all hit
      section.ChainBloom.assign(std::bit_ceil(std::min(section.KeyLines, MaxChain) / 2 + 1), 0);
    const std::uint64_t digest = CaseFoldDigest(key);
    const std::size_t mask = section.ChainBloom.size() * 64 - 1;
    const std::size_t bits[3] = {digest & mask, (digest >> 21) & mask, (digest >> 42) & mask};
    std::uint64_t* const bloom = section.ChainBloom.data();
    bool seen = true;
    for (std::size_t bit : bits) seen = seen && (bloom[bit / 64] >> (bit % 64) & 1);
    std::size_t next = section.ChainNext;
    while (next < section.End && KindOf(FLines[next]) != TKind::Key) ++next;
    section.ChainNext = next;  // the lines skipped hold no key
    if (!seen && next < section.End && section.ChainCount < MaxChain && KeyMatches(next, key, keyEnd)) {
      for (std::size_t bit : bits) bloom[bit / 64] |= 1ull << (bit % 64);
      ++section.ChainCount;
      section.ChainNext = next + 1;
      return FLastKey = next;
    }
    BuildIndex(section);
    return NoIndex;
  }
  // Out of line, so that the hint's path stays short.
  [[gnu::noinline]] std::size_t FindIndexedKey(const TSection& section, std::string_view key, std::size_t* keyEnd) const {
    const std::size_t line = section.Keys.Find(KeyHash(key), [&](std::size_t l) { return KeyMatches(l, key, keyEnd); });
    if (line != NoIndex) FLastKey = line;
    return line;
  }
  // After FindKey(s, key) found nothing.
  void AddKey(std::size_t s, std::string_view key, std::size_t line) {
    FSections[s].Keys.Insert(KeyHash(key), line, [&](std::size_t other) { return KeyMatches(other, key); });
  }

  // Callers ask for one section many times over (a translation file's 1096 texts), so the
  // section last found is tried first.
  [[gnu::always_inline]] std::size_t FindSection(std::string_view name) const {
    const std::size_t last = FLastFound;
    if (last != NoIndex && CaseFoldEqual(FSections[last].Name, name)) return last;
    return FindIndexedSection(name);
  }
  [[gnu::noinline]] std::size_t FindIndexedSection(std::string_view name) const {
    const std::size_t s =
        FSectionIndex.Find(SectionHash(name), [&](std::size_t i) { return CaseFoldEqual(FSections[i].Name, name); });
    if (s != NoIndex) FLastFound = s;
    return s;
  }
  // Indexes section `s` under `name` unless a section of that name is there; returns the one there now.
  std::size_t IndexSection(std::string_view name, std::size_t s) {
    return FSectionIndex.Insert(SectionHash(name), s, [&](std::size_t other) { return CaseFoldEqual(FSections[other].Name, name); });
  }

  void SetOwnedText(TLine& line, std::string text) {
    if (!line.Owned()) {
      FTexts.push_back(std::move(text));
      line.MakeOwned(FTexts.size() - 1);
    } else {
      FTexts[line.Where] = std::move(text);
    }
  }

  TLine OwnedKeyLine(std::string text) {
    TLine line = TLine::Make(0, 0, NoEquals, TKind::Key);
    SetOwnedText(line, std::move(text));
    return line;
  }

  std::size_t AddSection(std::string_view name) {
    TLine header = TLine::Make(0, 0, NoEquals, TKind::Section);
    std::string text;
    text.reserve(name.size() + 2);
    text += '[';
    text += name;
    text += ']';
    SetOwnedText(header, std::move(text));
    FLines.push_back(header);
    const std::size_t index = FLines.size() - 1;
    FSections.push_back(TSection{FNames.emplace_back(name), index, index, index + 1, 0, {}, {}, {}, true, index + 1, 0, {}});
    IndexSection(FSections.back().Name, FSections.size() - 1);
    return FSections.size() - 1;
  }

  void Parse() {
    const char* const data = FBuffer.data();
    const std::size_t size = FBuffer.size();
    FLines.reserve(CountLineFeeds(data, size) + 1);

    std::size_t current = NoIndex;        // section receiving key lines; none before the first, or in a repeat
    std::size_t keyLines = 0, anchor = 0;  // of its block
    auto closeBlock = [&](std::size_t end) {
      if (current == NoIndex) return;
      TSection& section = FSections[current];
      section.End = end;
      section.Anchor = anchor;
      section.KeyLines = keyLines;
    };
    TLineScanner scanner(data, size);
    std::size_t index = 0;  // of the line being read
    for (std::size_t pos = 0; pos < size; ++index) {
      const TLineScan scan = scanner.Scan(pos);
      const std::size_t end = scan.End;
      if (end - pos > MaxLineLength) throw EIniFileException("Cannot read an INI document with a line of more than 1 TB");
      TKind kind = TKind::Other;
      std::uint64_t equals = NoEquals;
      std::size_t b = pos;
      while (b < end && IsBlank(data[b])) ++b;
      if (b < end && data[b] != ';' && data[b] != '#') {
        const void* close = data[b] == '[' ? std::memchr(data + b + 1, ']', end - b - 1) : nullptr;
        if (close) {
          kind = TKind::Section;
          closeBlock(index);
          const std::string_view name = TrimBlanks(
              std::string_view(data + b + 1, static_cast<std::size_t>(static_cast<const char*>(close) - (data + b + 1))));
          const std::size_t candidate = FSections.size();
          if (IndexSection(name, candidate) == candidate) {
            FSections.push_back(TSection{name, index, index, index + 1, 0, {}, {}, {}, false, index + 1, 0, {}});
            current = candidate;
          } else {
            current = NoIndex;
          }
          keyLines = 0;
          anchor = index;
        } else if (current != NoIndex && scan.Equals < end) {
          kind = TKind::Key;
          if (scan.Equals - pos < NoEquals) equals = scan.Equals - pos;
          anchor = index;
          ++keyLines;
        }
      }
      FLines.push_back(TLine::Make(pos, end - pos, equals, kind));
      pos = (end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') ? end + 2 : end + 1;
    }
    closeBlock(FLines.size());
    FReadLineCount = FLines.size();
    FReadSectionCount = FSections.size();
  }

  const std::string FBuffer;
  std::vector<TLine> FLines;                   // lines as read, then lines that writing added
  std::size_t FReadLineCount = 0;
  std::vector<TSection> FSections;             // sections as read, then sections that writing added
  std::size_t FReadSectionCount = 0;
  TNameIndex FSectionIndex;
  mutable std::size_t FLastFound = NoIndex;   // a section FindSection found
  mutable std::size_t FLastKey = NoIndex;     // a key line FindKey found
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
  if (!raw) return defaultValue;
  return IsQuoted(*raw) ? AnsiString(DecodeValue(*raw)) : AnsiString(*raw);  // one copy of a plain value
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
