// Private to TMemIniFile: the INI document it holds, by the reading and writing rules that
// IniFiles.h gives. The document keeps the bytes it was read from and lays its lines over them;
// a line that writing changes or adds gets a text of its own.
#pragma once

#include "CaseFold.h"
#include "LineScan.h"
#include "LineSyntax.h"
#include "NameIndex.h"

#include <StringList.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Inifiles::Detail {

class TDocument {
 public:
  // The document of the bytes `text`. Throws EIniFileException for a line of 1 TB or more.
  explicit TDocument(std::string text);
  ~TDocument();
  // Its lines point into its own buffers.
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;

  // The stored value of `key` in `section` (see FindKey), or nothing.
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const {
    const std::size_t s = FindSection(section);
    if (s == NoIndex) return std::nullopt;
    std::size_t keyEnd = 0;
    const std::size_t line = FindKey(s, key, &keyEnd);
    if (line == NoIndex) return std::nullopt;
    return ValueOfLine(LineText(FLines[line]), keyEnd);
  }

  bool HasSection(std::string_view section) const { return FindSection(section) != NoIndex; }
  void SectionNames(Classes::TStringList& names) const;
  void KeyNames(std::string_view section, Classes::TStringList& keys) const;

  // TMemIniFile::WriteString, with its checks and exceptions.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  // Every line is written once: those read, then those that writing added.
  std::size_t LineCount() const noexcept { return FLines.size(); }

  // Calls emit(text) for every line in the order it is written.
  template <class F>
  void ForEachLine(F&& emit) const {
    ForEachLineRecord([&](const TLine& line) { emit(LineText(line)); });
  }

  // The bytes of the file, every line followed by CR LF, as pieces to write one after another:
  // mostly runs of lines that lie so in the document's own buffers (valid while it is not
  // changed), else one piece joined in Joined.
  struct TRendered {
    std::vector<std::string_view> Pieces;
    std::unique_ptr<char[]> Joined;
    std::string Text() const;  // the pieces joined
  };
  TRendered Render() const;

 private:
  enum class TKind : std::uint8_t { Other, Section, Key };

  static constexpr std::uint64_t MaxLineLength = (1ull << 40) - 1;
  static constexpr std::uint64_t NoEquals = (1ull << 21) - 1;

  // One line of the document, without its line end: its text lies in FBuffer at offset Where, or,
  // once it was (re)written, in FArena at address Where. Sixteen bytes, as a big file has many
  // lines; the key and the value of a key line are found again in its text when asked for.
  // Bits holds, from the lowest: the length of its text (40 bits); for a key line, where its first
  // '=' is, when below NoEquals (21), so that its key needs no search; Owned (1); the TKind (2).
  struct TLine {
    std::size_t Where = 0;
    std::uint64_t Bits = NoEquals << 40;

    static TLine Make(std::size_t where, std::uint64_t length, std::uint64_t equals, TKind kind) noexcept {
      return TLine{where, length | equals << 40 | static_cast<std::uint64_t>(kind) << 62};
    }
    std::size_t Length() const noexcept { return static_cast<std::size_t>(Bits & MaxLineLength); }
    std::uint64_t Equals() const noexcept { return Bits >> 40 & NoEquals; }
    bool Owned() const noexcept { return (Bits >> 61 & 1) != 0; }
    const char* OwnedText() const noexcept { return reinterpret_cast<const char*>(Where); }
    void MakeOwned(std::string_view text, std::uint64_t equals) noexcept {
      static_assert(sizeof(std::uintptr_t) <= sizeof(std::size_t));
      Where = reinterpret_cast<std::uintptr_t>(text.data());
      Bits = (Bits & (3ull << 62)) | text.size() | equals << 40 | 1ull << 61;
    }
  };
  static TKind KindOf(const TLine& line) noexcept { return static_cast<TKind>(line.Bits >> 62); }

  // ForEachLine over the lines themselves. The sections as read have ascending anchors, so the
  // lines up to each anchor go out in one stretch.
  template <class F>
  void ForEachLineRecord(F&& emit) const;

  static constexpr std::size_t MaxChain = 4096;

  // The first occurrence of a section. Its lines as read are [Header, End), KeyLines of them key
  // lines; keys that writing adds are written after line Anchor, its last key line as read (or
  // Header). Reading a file only splits it into lines, so sections nobody asks for cost no more.
  // Look-ups that follow the order of the section's key lines need no index: while each look-up
  // found its key on the next key line, the keys of the lines before ChainNext all left a tag (32
  // bits of their hash) in ChainSeen, and a key whose tag is not there is not among them, so that
  // line is the first of its key. Any other look-up (a key out of order, asked for again, or one
  // whose tag another key left) builds the index (BuildIndex), which then answers every look-up of
  // the section.
  struct TSection {
    std::string_view Name;
    std::size_t Header;
    std::size_t Anchor;
    std::size_t End;
    std::size_t KeyLines;
    std::vector<std::size_t> Added;
    mutable TNameIndex Keys;
    mutable std::vector<std::size_t> Repeated;     // key lines as read whose key an earlier one holds, ascending
    mutable bool Indexed;                          // are Keys and Repeated built?
    mutable std::size_t ChainNext = 0;             // while not Indexed
    mutable std::size_t ChainCount = 0;            // tags in ChainSeen
    mutable std::vector<std::uint32_t> ChainSeen;  // open addressing; 0: a free slot
  };

  std::string_view LineText(const TLine& line) const {
    return std::string_view(line.Owned() ? line.OwnedText() : FBuffer.data() + line.Where, line.Length());
  }
  static std::size_t EqualsOf(const TLine& line) noexcept {
    return line.Equals() == NoEquals ? NoIndex : static_cast<std::size_t>(line.Equals());
  }
  std::string_view KeyName(const TLine& line) const { return KeyOfLine(LineText(line), EqualsOf(line)); }
  // Does key line `line` hold `key`? `keyEnd`, when given, receives where its key ends in its text.
  [[gnu::always_inline]] bool KeyMatches(std::size_t line, std::string_view key, std::size_t* keyEnd = nullptr) const {
    const TLine& l = FLines[line];
    const std::string_view text = LineText(l);
    const std::string_view name = KeyOfLine(text, EqualsOf(l));
    if (!CaseFoldEqual(name, key)) return false;
    if (keyEnd) *keyEnd = static_cast<std::size_t>(name.data() + name.size() - text.data());
    return true;
  }

  void BuildIndex(const TSection& section) const;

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
  [[gnu::always_inline]] std::size_t FindChainedKey(const TSection& section, std::string_view key,
                                                    std::size_t* keyEnd) const {
    if (section.ChainSeen.empty())  // at most three quarters full
      section.ChainSeen.assign(std::bit_ceil(std::min(section.KeyLines, MaxChain) * 4 / 3 + 2), 0);
    const std::size_t hash = KeyHash(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32) | 1;
    const std::size_t mask = section.ChainSeen.size() - 1;
    std::uint32_t* const seen = section.ChainSeen.data();
    std::size_t slot = hash & mask;
    while (seen[slot] != 0 && seen[slot] != tag) slot = (slot + 1) & mask;
    std::size_t next = section.ChainNext;
    while (next < section.End && KindOf(FLines[next]) != TKind::Key) ++next;
    section.ChainNext = next;  // the lines skipped hold no key
    if (seen[slot] == 0 && next < section.End && section.ChainCount < MaxChain && KeyMatches(next, key, keyEnd)) {
      seen[slot] = tag;
      ++section.ChainCount;
      section.ChainNext = next + 1;
      return FLastKey = next;
    }
    BuildIndex(section);
    return NoIndex;
  }
  // Out of line, so that the hint's path stays short.
  [[gnu::noinline]] std::size_t FindIndexedKey(const TSection& section, std::string_view key,
                                               std::size_t* keyEnd) const;
  // After FindKey(s, key) found nothing.
  void AddKey(std::size_t s, std::string_view key, std::size_t line);

  // Callers ask for one section many times over (a translation file's 1096 texts), so the
  // section last found is tried first.
  [[gnu::always_inline]] std::size_t FindSection(std::string_view name) const {
    const std::size_t last = FLastFound;
    if (last != NoIndex && CaseFoldEqual(FSections[last].Name, name)) return last;
    return FindIndexedSection(name);
  }
  [[gnu::noinline]] std::size_t FindIndexedSection(std::string_view name) const;
  // Indexes section `s` under `name` unless a section of that name is there; returns the one there now.
  std::size_t IndexSection(std::string_view name, std::size_t s);

  // Compacts FArena once most of it is garbage, and says whether it did. Only here do texts in it
  // move, so a view of one taken after this call stays valid until the next.
  bool CompactIfWasteful();
  // Makes a, b and c, one after another, the text of `line` (a copy in FArena); `equals` as in TLine.
  void StoreText(TLine& line, std::uint64_t equals, std::string_view a, std::string_view b = {},
                 std::string_view c = {});
  // `line` made key line `key` (as spelt) with `value`; `key` must not lie in FArena.
  void SetKeyLine(TLine& line, std::string_view key, std::string_view value);
  // Key line `line`, whose text is `text` and whose key ends at `keyEnd` there, given `value`;
  // its key stays as spelt.
  void SetValue(TLine& line, std::string_view text, std::size_t keyEnd, std::string_view value);
  // StoreText of the key line `key`=`value`.
  void StoreKeyLine(TLine& line, std::string_view key, std::string_view value);
  [[noreturn]] static void ThrowUnstorableKey(std::string_view section, std::string_view key);
  std::size_t AddSection(std::string_view name);
  void Parse();

  const std::string FBuffer;
  std::vector<TLine> FLines;  // lines as read, then lines that writing added
  std::size_t FReadLineCount = 0;
  std::vector<TSection> FSections;  // sections as read, then sections that writing added
  std::size_t FReadSectionCount = 0;
  TNameIndex FSectionIndex;
  mutable std::size_t FLastFound = NoIndex;  // a section FindSection found
  mutable std::size_t FLastKey = NoIndex;    // a key line FindKey found
  // The texts of lines written in memory, one after another in blocks that never move: a save
  // writes a thousand lines, and one allocation for each was most of its time. A rewritten line
  // leaves its old text behind, so the arena is compacted once most of it is such garbage.
  // Every text is followed by CR LF in its block, so lines written one after another are the bytes
  // of the file already (Render takes such runs whole); a block ends in a byte never used, so
  // that a run never reaches from one block into the next.
  // When a document goes, its blocks (up to eight, 1 MB in all) are kept for the next documents
  // of its thread, which take a kept block where they need a new one of its size: a program that
  // saves one file after another then allocates no room for the texts, and does not give a
  // save's memory back to the system only to fault it in again for the next.
  class TArena {
   public:
    // a, b and c as one text, followed by CR LF.
    std::string_view Store(std::string_view a, std::string_view b = {}, std::string_view c = {});
    // Room for texts of `bytes` bytes with their CR LFs in the current block: until it is used up,
    // Store allocates nothing.
    void Reserve(std::size_t bytes) {
      if (bytes > FLeft) Grow(bytes);
    }
    std::size_t Stored() const noexcept { return FStored; }
    // Hands its blocks to the next arenas of this thread (see above); it stores no more.
    void KeepBlocks() noexcept;

   private:
    struct TBlock {
      std::unique_ptr<char[]> Bytes;
      std::size_t Size;  // without the byte never used
    };
    void Grow(std::size_t bytes);

    std::vector<TBlock> FBlocks;
    char* FNext = nullptr;
    std::size_t FLeft = 0, FBlockSize = 0, FStored = 0;
  };
  void CompactTexts();
  // Calls emit(piece) for the bytes of the file, one piece after another (see Render).
  template <class F>
  void ForEachPiece(F&& emit) const;
  // Render's bytes copied into Joined (its pieces replaced by that one), for a document whose
  // lines lie in too many pieces.
  void RenderJoined(TRendered& out) const;

  TArena FArena;
  std::size_t FLiveTextBytes = 0;  // of the lines' texts in FArena
  std::string FScratch;            // a quoted value being built
  std::deque<std::string> FNames;  // sections that writing added; a deque keeps them in place
};

template <class F>
void TDocument::ForEachLineRecord(F&& emit) const {
  std::size_t i = 0;
  for (std::size_t s = 0; s < FReadSectionCount; ++s) {
    const TSection& section = FSections[s];
    if (section.Added.empty()) continue;
    for (; i <= section.Anchor; ++i) emit(FLines[i]);
    for (std::size_t added : section.Added) emit(FLines[added]);
  }
  for (; i < FReadLineCount; ++i) emit(FLines[i]);
  for (std::size_t n = FReadSectionCount; n < FSections.size(); ++n) {
    emit(FLines[FSections[n].Header]);
    for (std::size_t added : FSections[n].Added) emit(FLines[added]);
  }
}

}  // namespace Inifiles::Detail
