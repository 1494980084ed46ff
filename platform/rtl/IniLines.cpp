/*
 * Splits INI text into classified lines, then indexes them for look-ups by section and key.
 * ReadIniLines makes one pass and numbers the sections; the TIniLines constructor hashes the
 * headers and the keys, and ReadKey goes through ReadSection to get the section number its own
 * search needs. Names and raw values are views into the content passed in, which must outlive the
 * lines.
 */
#include "IniLines.h"

#include "ini/CaseFold.h"
#include "ini/LineScan.h"
#include "ini/LineSyntax.h"
#include "ini/NameIndex.h"

namespace Inifiles {

using namespace Detail;

std::vector<TIniLine> ReadIniLines(std::string_view content) {
  std::vector<TIniLine> lines;
  const char* const data = content.data();
  const std::size_t size = content.size();
  // Only line feeds are counted, so a file with bare CR line ends can outgrow this and reallocate.
  lines.reserve(CountLineFeeds(data, size) + 1);
  TLineScanner scanner(data, size);
  std::size_t section = 0;
  for (std::size_t pos = 0; pos < size;) {
    const TLineScan scan = scanner.Scan(pos);
    TIniLine& line = lines.emplace_back();
    line.Number = lines.size();
    line.Offset = pos;
    line.Text = content.substr(pos, scan.End - pos);
    line.Kind = KindOfLine(line.Text, scan.Equals - pos, line.Name);
    if (line.Kind == TIniLineKind::Section) {
      // Counted before the number is stored below, so a header belongs to its own section: lines
      // before the first header get 0, the first header and its keys 1.
      ++section;
    } else if (line.Kind == TIniLineKind::Key) {
      line.Name = KeyOfLine(line.Text, scan.Equals - pos);
      // The value is sought from where the key ends, an offset within Text: for " a = b" the key
      // "a" starts at 1, so 2 is passed.
      line.RawValue =
          ValueOfLine(line.Text, static_cast<std::size_t>(line.Name.data() + line.Name.size() - line.Text.data()));
      line.Value = DecodeStoredValue(line.RawValue);
    }
    line.Section = section;
    pos = NextLineStart(data, size, scan.End);
  }
  return lines;
}

// Both by the document's own hashes and case folding. A key is indexed under its hash mixed with
// its section's number; only the keys of the sections read are, as no look-up reaches the others.
struct TIniLines::TIndex {
  TNameIndex Sections;  // -> header index (0-based)
  TNameIndex Keys;      // -> line index
};

namespace {
std::size_t KeyInSectionHash(std::size_t section, std::string_view key) noexcept {
  return MixHash(KeyHash(key) ^ (section * 0x9E3779B97F4A7C15ull));
}
}  // namespace

TIniLines::TIniLines(std::string_view content) : FLines(ReadIniLines(content)), FIndex(std::make_unique<TIndex>()) {
  std::size_t keyLines = 0;
  for (const TIniLine& line : FLines) {
    // These pointers aim into FLines, which must not grow or be reassigned afterwards.
    if (line.Kind == TIniLineKind::Section) FHeaders.push_back(&line);
    keyLines += line.Kind == TIniLineKind::Key;
  }
  FIndex->Sections.Reserve(FHeaders.size());
  FIndex->Keys.Reserve(keyLines);
  bool read = false;  // is the section the lines follow the first of its name?
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const TIniLine& line = FLines[i];
    if (line.Kind == TIniLineKind::Section) {
      const std::size_t h = line.Section - 1;
      // Insert gives back h only for a new name. With [A], x=1, [a], y=2 the second header gets 0
      // instead of 1, so `read` turns false and y is not indexed.
      read = FIndex->Sections.Insert(SectionHash(line.Name), h, [&](std::size_t other) {
        return CaseFoldEqual(FHeaders[other]->Name, line.Name);
      }) == h;
    } else if (line.Kind == TIniLineKind::Key && read) {
      FIndex->Keys.Insert(KeyInSectionHash(line.Section, line.Name), i, [&](std::size_t other) {
        // Different sections can still collide on a hash, so the section number is compared as
        // well as the name.
        return FLines[other].Section == line.Section && CaseFoldEqual(FLines[other].Name, line.Name);
      });
    }
  }
}

TIniLines::~TIniLines() = default;

const TIniLine* TIniLines::ReadSection(std::string_view name) const {
  const std::size_t h = FIndex->Sections.Find(
      SectionHash(name), [&](std::size_t other) { return CaseFoldEqual(FHeaders[other]->Name, name); });
  return h == NoIndex ? nullptr : FHeaders[h];
}

const TIniLine* TIniLines::ReadKey(std::string_view section, std::string_view key) const {
  const TIniLine* const header = ReadSection(section);
  if (!header) return nullptr;
  const std::size_t s = header->Section;
  const std::size_t i = FIndex->Keys.Find(KeyInSectionHash(s, key), [&](std::size_t other) {
    return FLines[other].Section == s && CaseFoldEqual(FLines[other].Name, key);
  });
  return i == NoIndex ? nullptr : &FLines[i];
}

}  // namespace Inifiles
