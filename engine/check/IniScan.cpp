/*
 * Splits a translation file's bytes into classified lines and indexes its sections and keys, so
 * that a name leads back to the line it stands on. ScanLines makes one pass over the content, and
 * Classify settles the kind of each line from its trimmed text. The TIniScan constructor then
 * walks the finished lines once to fill two hash maps, which the look-ups only read. The maps
 * point into FLines, so the vector must not change after construction.
 */
#include "engine/check/IniScan.h"

#include "IniFiles.h"

#include <cstdint>

namespace Engine::IniScan {

namespace {
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) noexcept {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

void Classify(TIniLine& line) {
  const std::string_view t = TrimBlanks(line.Text);
  if (t.empty()) {
    line.Kind = TLineKind::Blank;
  } else if (t.front() == ';' || t.front() == '#') {
    line.Kind = TLineKind::Comment;
  } else if (const std::size_t close = t.find(']'); t.front() == '[' && close != std::string_view::npos) {
    // Text after the first ']' is ignored: "[A] x" names section "A". A '[' without any ']' falls
    // to the key test, so "[a=b" is a key named "[a".
    line.Kind = TLineKind::Section;
    line.Name = TrimBlanks(t.substr(1, close - 1));
  } else if (const std::size_t eq = t.find('='); eq != std::string_view::npos) {
    // Before the first section a key line means nothing to the reader, but it still is one.
    line.Kind = TLineKind::Key;
    line.Name = TrimBlanks(t.substr(0, eq));
    line.RawValue = TrimBlanks(t.substr(eq + 1));
    line.Value = Inifiles::DecodeValue(line.RawValue);
  } else {
    line.Kind = TLineKind::Other;
  }
}
}  // namespace

std::vector<TIniLine> ScanLines(std::string_view content) {
  std::vector<TIniLine> lines;
  std::size_t at = 0;
  std::size_t section = 0;
  while (at < content.size()) {
    std::size_t end = at;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
    TIniLine line;
    line.Number = lines.size() + 1;
    line.Offset = at;
    line.Text = content.substr(at, end - at);
    Classify(line);
    // Counted before it is stored, so a header carries its own index.
    if (line.Kind == TLineKind::Section) ++section;
    line.Section = section;
    lines.push_back(std::move(line));
    at = end;
    if (at < content.size() && content[at] == '\r') {
      ++at;
      if (at < content.size() && content[at] == '\n') ++at;
    } else if (at < content.size()) {
      ++at;  // LF
    }
  }
  return lines;
}

std::size_t TIniScan::TNameHash::operator()(const TName& n) const noexcept {
  // Names that SameText calls equal must hash alike, or a look-up in another case would miss.
  return Sysutils::TextHash(n.Name) ^ static_cast<std::size_t>(n.Section * 0x9E3779B97F4A7C15ull);
}

bool TIniScan::TNameEqual::operator()(const TName& a, const TName& b) const noexcept {
  return a.Section == b.Section && Sysutils::SameText(a.Name, b.Name);
}

TIniScan::TIniScan(std::string_view content) : FLines(ScanLines(content)) {
  for (const TIniLine& line : FLines) {
    if (line.Kind == TLineKind::Section) {
      FHeaders.push_back(&line);
      // The size after the push is the header's 1-based index. try_emplace keeps an earlier entry,
      // so the first of a repeated name stays in force.
      FSectionByName.try_emplace(TName{0, line.Name}, FHeaders.size());
    } else if (line.Kind == TLineKind::Key && line.Section != 0) {
      FKeyByName.try_emplace(TName{line.Section, line.Name}, &line);
    }
  }
}

const TIniLine* TIniScan::ReadSection(std::string_view name) const {
  const auto it = FSectionByName.find(TName{0, name});
  return it == FSectionByName.end() ? nullptr : FHeaders[it->second - 1];
}

const TIniLine* TIniScan::ReadKey(std::string_view section, std::string_view key) const {
  const auto s = FSectionByName.find(TName{0, section});
  if (s == FSectionByName.end()) return nullptr;
  // Only the first section of the name is searched: a key that stands solely under a repeated
  // header further down is not found.
  const auto it = FKeyByName.find(TName{s->second, key});
  return it == FKeyByName.end() ? nullptr : it->second;
}

}  // namespace Engine::IniScan
