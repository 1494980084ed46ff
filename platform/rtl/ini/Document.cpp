#include "Document.h"

#include <IniFiles.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Inifiles::Detail {

using Sysutils::Quoted;

TDocument::TDocument(std::string text) : FBuffer(std::move(text)) { Parse(); }

void TDocument::SectionNames(Classes::TStringList& names) const {
  names.Clear();
  names.Reserve(FSections.size());
  for (const TSection& s : FSections) names.Add(AnsiString(s.Name));
}

void TDocument::KeyNames(std::string_view section, Classes::TStringList& keys) const {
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

// ---- written texts ----

namespace {
// The blocks of the documents this thread is done with, for the next one (see TArena).
constexpr std::size_t MaxKeptBlocks = 8, MaxKeptBytes = 1 << 20;
struct TKeptBlocks {
  std::vector<std::unique_ptr<char[]>> Blocks;
  std::vector<std::size_t> Sizes;
  ~TKeptBlocks();
};
// A document can outlive them: one held by another thread-local object, or by a static one,
// destroyed at the end of the thread or the program after them. The flag, trivially destroyed,
// can still be read then.
thread_local bool GKeptGone = false;
thread_local TKeptBlocks GKept;
TKeptBlocks::~TKeptBlocks() { GKeptGone = true; }
}  // namespace

void TDocument::TArena::Grow(std::size_t bytes) {
  FBlockSize = std::min<std::size_t>(std::max<std::size_t>(FBlockSize * 2, 16384), 1 << 20);
  const std::size_t size = std::max(FBlockSize, bytes);
  FBlocks.reserve(std::max<std::size_t>(FBlocks.size() + 1, 4));  // a save's few blocks: one allocation
  // A kept block of just this size: the blocks, and so the runs of lines, are the same as new ones.
  for (std::size_t k = 0; !GKeptGone && k < GKept.Sizes.size(); ++k) {
    if (GKept.Sizes[k] != size) continue;
    FBlocks.push_back(TBlock{std::move(GKept.Blocks[k]), size});
    GKept.Blocks.erase(GKept.Blocks.begin() + static_cast<std::ptrdiff_t>(k));
    GKept.Sizes.erase(GKept.Sizes.begin() + static_cast<std::ptrdiff_t>(k));
    FNext = FBlocks.back().Bytes.get();
    FLeft = size;
    return;
  }
  FBlocks.push_back(TBlock{std::make_unique_for_overwrite<char[]>(size + 1), size});  // + the byte never used
  FNext = FBlocks.back().Bytes.get();
  FLeft = size;
}

void TDocument::TArena::KeepBlocks() noexcept {
  if (GKeptGone) return;  // its blocks are freed
  try {
    GKept.Blocks.reserve(MaxKeptBlocks);
    GKept.Sizes.reserve(MaxKeptBlocks);
  } catch (const std::bad_alloc&) {
    return;
  }
  std::size_t kept = 0;
  for (const std::size_t size : GKept.Sizes) kept += size;
  for (TBlock& block : FBlocks) {
    if (GKept.Blocks.size() == MaxKeptBlocks || kept + block.Size > MaxKeptBytes) break;
    kept += block.Size;
    GKept.Blocks.push_back(std::move(block.Bytes));  // within the capacity reserved: no allocation
    GKept.Sizes.push_back(block.Size);
  }
  FNext = nullptr;
  FLeft = 0;
}

TDocument::~TDocument() { FArena.KeepBlocks(); }

namespace {
// n bytes, W <= n <= 2W, as two copies of W bytes that overlap where n < 2W.
template <std::size_t W>
[[gnu::always_inline]] inline void CopyTwoBlocks(char* to, const char* from, std::size_t n) noexcept {
  char head[W], tail[W];
  std::memcpy(head, from, W);
  std::memcpy(tail, from + n - W, W);
  std::memcpy(to, head, W);
  std::memcpy(to + n - W, tail, W);
}
}  // namespace

[[gnu::always_inline]] inline std::string_view TDocument::TArena::Store(std::string_view a, std::string_view b,
                                                                        std::string_view c) {
  const std::size_t length = a.size() + b.size() + c.size();
  Reserve(length + 2);  // and CR LF
  char* const text = FNext;
  char* to = text;  // a local: stores through FNext itself would make it reload FNext after each
  // Keys and values are short: up to 32 bytes without a call, as two copies that may overlap.
  auto put = [&to](std::string_view piece) {
    const char* const from = piece.data();
    const std::size_t n = piece.size();
    if (n >= 16 && n <= 32)
      CopyTwoBlocks<16>(to, from, n);
    else if (n >= 8 && n < 16)
      CopyTwoBlocks<8>(to, from, n);
    else if (n >= 4 && n < 8)
      CopyTwoBlocks<4>(to, from, n);
    else if (n > 32)
      std::memcpy(to, from, n);
    else
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    to += n;
  };
  put(a);
  put(b);
  put(c);
  to[0] = '\r';
  to[1] = '\n';
  FNext = to + 2;
  FLeft -= length + 2;
  FStored += length;
  return std::string_view(text, length);
}

[[gnu::always_inline]] inline bool TDocument::CompactIfWasteful() {
  // Garbage beyond the live texts, and beyond what a save of a translation file leaves.
  if (FArena.Stored() - FLiveTextBytes <= std::max<std::size_t>(FLiveTextBytes, 1 << 16)) return false;
  CompactTexts();
  return true;
}

[[gnu::always_inline]] inline void TDocument::StoreText(TLine& line, std::uint64_t equals, std::string_view a,
                                                        std::string_view b, std::string_view c) {
  const std::size_t length = a.size() + b.size() + c.size();
  if (length > MaxLineLength) throw EIniFileException("Cannot write a line of more than 1 TB into an INI document");
  const std::size_t old = line.Owned() ? line.Length() : 0;
  const std::string_view stored = FArena.Store(a, b, c);
  FLiveTextBytes += stored.size();
  FLiveTextBytes -= old;
  line.MakeOwned(stored, equals);
}

[[gnu::always_inline]] inline void TDocument::StoreKeyLine(TLine& line, std::string_view key, std::string_view value) {
  const std::uint64_t equals = key.size() < NoEquals ? key.size() : NoEquals;
  if (IsPlainValue(value)) {
    StoreText(line, equals, key, "=", value);
    return;
  }
  FScratch.clear();
  AppendEncodedValue(FScratch, value);
  StoreText(line, equals, key, "=", FScratch);
}

void TDocument::SetKeyLine(TLine& line, std::string_view key, std::string_view value) {
  CompactIfWasteful();
  StoreKeyLine(line, key, value);
}

[[gnu::always_inline]] inline void TDocument::SetValue(TLine& line, std::string_view text, std::size_t keyEnd,
                                                       std::string_view value) {
  if (CompactIfWasteful()) text = LineText(line);  // a rewritten line's text lies in FArena
  // Nearly always the key starts the line and its '=' follows it: that part is kept as one piece.
  if (!IsBlank(text[0]) && text[keyEnd] == '=' && IsPlainValue(value)) {
    StoreText(line, keyEnd < NoEquals ? keyEnd : NoEquals, text.substr(0, keyEnd + 1), value);
    return;
  }
  StoreKeyLine(line, KeyOfLine(text, EqualsOf(line)), value);
}

void TDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  std::size_t s = FindSection(section);
  if (s != NoIndex) {
    std::size_t keyEnd = 0;
    const std::size_t existing = FindKey(s, key, &keyEnd);
    if (existing != NoIndex) {
      // A key a key line holds has no '=', CR, LF or blank at an end and starts with no ';' or
      // '#'; but "[a=1" is a key line only while no ']' follows.
      if (!key.empty() && key.front() == '[') ThrowUnstorableKey(section, key);
      TLine& line = FLines[existing];
      const std::string_view text = LineText(line);
      const std::string_view stored = ValueOfLine(text, keyEnd);
      if (IsQuoted(stored) ? !StoredValueEquals(stored, value) : stored != value)
        SetValue(line, text, keyEnd, value);  // else keep the line's bytes
      return;
    }
  } else if (!IsStorableSection(section)) {
    throw EIniFileException("Cannot write section " + Quoted(section) +
                            ": a section name must not hold ']', CR or LF, nor start or end with a blank");
  }
  if (!IsStorableKey(key)) ThrowUnstorableKey(section, key);
  if (s == NoIndex) s = AddSection(section);
  TLine line = TLine::Make(0, 0, NoEquals, TKind::Key);
  SetKeyLine(line, key, value);
  FLines.push_back(line);
  AddKey(s, key, FLines.size() - 1);
  FSections[s].Added.push_back(FLines.size() - 1);
}

void TDocument::ThrowUnstorableKey(std::string_view section, std::string_view key) {
  throw EIniFileException("Cannot write key " + Quoted(key) + " in section " + Quoted(section) +
                          ": a key must not hold '=', CR or LF, nor start or end with a blank, nor start "
                          "with ';', '#' or '['");
}

std::string TDocument::TRendered::Text() const {
  std::string text;
  for (const std::string_view piece : Pieces) text += piece;
  return text;
}

// Lines that follow each other in FBuffer or in one block of FArena, each ending in CR LF there,
// are already the bytes to write: such a run is one piece (the untouched part of a big file, or
// the lines a save rewrote one after another). Any other line is its text and a CR LF.
template <class F>
void TDocument::ForEachPiece(F&& emit) const {
  static constexpr std::string_view CrLf = "\r\n";
  const char* const buffer = FBuffer.data();
  const std::size_t bufferSize = FBuffer.size();
  const char* runStart = nullptr;
  const char* runEnd = nullptr;
  ForEachLineRecord([&](const TLine& line) {
    const std::size_t n = line.Length();
    const char* const p = line.Owned() ? line.OwnedText() : buffer + line.Where;
    // A text in FArena is followed by CR LF there; one in FBuffer where the file has CR LF.
    const bool crLf = line.Owned() || (bufferSize - line.Where >= n + 2 && p[n] == '\r' && p[n + 1] == '\n');
    if (crLf && p == runEnd) {
      runEnd = p + n + 2;
      return;
    }
    if (runStart) emit(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
    runStart = runEnd = nullptr;
    if (crLf) {
      runStart = p;
      runEnd = p + n + 2;
    } else {
      emit(std::string_view(p, n));
      emit(CrLf);
    }
  });
  if (runStart) emit(std::string_view(runStart, static_cast<std::size_t>(runEnd - runStart)));
}

TDocument::TRendered TDocument::Render() const {
  // The pieces as they lie, so the file is written without a copy of it; a file whose lines end
  // in LF alone would be two pieces a line: it is joined instead.
  constexpr std::size_t MaxPieces = 64;
  TRendered out;
  out.Pieces.reserve(8);
  bool tooMany = false;
  ForEachPiece([&](std::string_view piece) {
    if (tooMany) return;
    out.Pieces.push_back(piece);
    tooMany = out.Pieces.size() > MaxPieces;
  });
  if (tooMany) RenderJoined(out);
  return out;
}

void TDocument::RenderJoined(TRendered& out) const {
  std::size_t size = 0;
  ForEachLineRecord([&](const TLine& line) { size += line.Length() + 2; });
  out.Joined = std::make_unique_for_overwrite<char[]>(size + 1);  // every byte is written below
  char* to = out.Joined.get();
  ForEachPiece([&](std::string_view piece) {
    if (!piece.empty()) std::memcpy(to, piece.data(), piece.size());
    to += piece.size();
  });
  out.Pieces.assign(1, std::string_view(out.Joined.get(), size));
}

void TDocument::BuildIndex(const TSection& section) const {
  section.Repeated.clear();  // a build that failed half-way starts again
  if (section.KeyLines) section.Keys.Reserve(section.KeyLines);
  for (std::size_t i = section.Header + 1; i < section.End; ++i) {
    if (KindOf(FLines[i]) != TKind::Key) continue;
    const std::string_view name = KeyName(FLines[i]);
    if (section.Keys.Insert(KeyHash(name), i, [&](std::size_t other) { return KeyMatches(other, name); }) != i)
      section.Repeated.push_back(i);
  }
  section.Indexed = true;
  section.ChainSeen = {};  // only now: until the index answers, the chain must keep its tags
}

std::size_t TDocument::FindIndexedKey(const TSection& section, std::string_view key, std::size_t* keyEnd) const {
  const std::size_t line = section.Keys.Find(KeyHash(key), [&](std::size_t l) { return KeyMatches(l, key, keyEnd); });
  if (line != NoIndex) FLastKey = line;
  return line;
}

void TDocument::AddKey(std::size_t s, std::string_view key, std::size_t line) {
  FSections[s].Keys.Insert(KeyHash(key), line, [&](std::size_t other) { return KeyMatches(other, key); });
}

std::size_t TDocument::FindIndexedSection(std::string_view name) const {
  const std::size_t s =
      FSectionIndex.Find(SectionHash(name), [&](std::size_t i) { return CaseFoldEqual(FSections[i].Name, name); });
  if (s != NoIndex) FLastFound = s;
  return s;
}

std::size_t TDocument::IndexSection(std::string_view name, std::size_t s) {
  return FSectionIndex.Insert(SectionHash(name), s,
                              [&](std::size_t other) { return CaseFoldEqual(FSections[other].Name, name); });
}

void TDocument::CompactTexts() {
  TArena fresh;
  fresh.Reserve(FLiveTextBytes + 2 * FLines.size());  // the one allocation: the moves below cannot fail
  for (TLine& line : FLines)
    if (line.Owned()) line.MakeOwned(fresh.Store(LineText(line)), line.Equals());
  FArena = std::move(fresh);
}

std::size_t TDocument::AddSection(std::string_view name) {
  TLine header = TLine::Make(0, 0, NoEquals, TKind::Section);
  CompactIfWasteful();
  StoreText(header, NoEquals, "[", name, "]");
  FLines.push_back(header);
  const std::size_t index = FLines.size() - 1;
  FSections.push_back(
      TSection{FNames.emplace_back(name), index, index, index + 1, 0, {}, {}, {}, true, index + 1, 0, {}});
  IndexSection(FSections.back().Name, FSections.size() - 1);
  return FSections.size() - 1;
}

void TDocument::Parse() {
  const char* const data = FBuffer.data();
  const std::size_t size = FBuffer.size();
  FLines.reserve(CountLineFeeds(data, size) + 1);

  std::size_t current = NoIndex;         // section receiving key lines; none before the first, or in a repeat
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
    std::string_view name;
    const TIniLineKind syntax = KindOfLine(std::string_view(data + pos, end - pos), scan.Equals - pos, name);
    if (syntax == TIniLineKind::Section) {
      kind = TKind::Section;
      closeBlock(index);
      const std::size_t candidate = FSections.size();
      if (IndexSection(name, candidate) == candidate) {
        FSections.push_back(TSection{name, index, index, index + 1, 0, {}, {}, {}, false, index + 1, 0, {}});
        current = candidate;
      } else {
        current = NoIndex;
      }
      keyLines = 0;
      anchor = index;
    } else if (syntax == TIniLineKind::Key && current != NoIndex) {
      kind = TKind::Key;
      if (scan.Equals - pos < NoEquals) equals = scan.Equals - pos;
      anchor = index;
      ++keyLines;
    }
    FLines.push_back(TLine::Make(pos, end - pos, equals, kind));
    pos = NextLineStart(data, size, end);
  }
  closeBlock(FLines.size());
  FReadLineCount = FLines.size();
  FReadSectionCount = FSections.size();
}

}  // namespace Inifiles::Detail
