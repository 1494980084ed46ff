/*
 * Splits INI text into classified, numbered lines and answers lookups of sections and keys without
 * regard to ASCII case. ScanLines cuts the text and has Classify label each line; the TIniScan
 * constructor then indexes the result, and ReadSection and ReadKey only consult those indexes.
 * Where a name occurs twice, the first one wins.
 */
#include "Ps3IniScan.h"

#include "IniFiles.h"

namespace Ps3iniscan {

namespace {
bool IsBlank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) noexcept {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The order of the tests decides: "; a=b" is a comment, "[a] x=1" is section a, and "[a=b",
// lacking a bracket to close it, is a key named "[a".
void Classify(TIniLine& line) {
  const std::string_view t = TrimBlanks(line.Text);
  if (t.empty()) {
    line.Kind = TLineKind::Blank;
  } else if (t.front() == ';' || t.front() == '#') {
    line.Kind = TLineKind::Comment;
  } else if (const std::size_t close = t.find(']'); t.front() == '[' && close != std::string_view::npos) {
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

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// CR LF, a lone CR and a lone LF each end one line, and a terminator at the very end adds no blank
// line: "a\r\n\r\nb" gives three lines, "a\n" gives one.
std::vector<TIniLine> ScanLines(std::string_view content) {
  std::vector<TIniLine> lines;
  std::size_t at = 0;
  // Counts headers seen so far, so 0 marks lines before the first section and a header carries its
  // own number.
  std::size_t section = 0;
  while (at < content.size()) {
    std::size_t end = at;
    while (end < content.size() && content[end] != '\r' && content[end] != '\n') ++end;
    TIniLine line;
    line.Number = lines.size() + 1;
    line.Offset = at;
    line.Text = content.substr(at, end - at);
    Classify(line);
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

// The indexes hold pointers into FLines, which must therefore not change once they are built.
TIniScan::TIniScan(std::string_view content) : FLines(ScanLines(content)) {
  for (const TIniLine& line : FLines) {
    if (line.Kind == TLineKind::Section) {
      FHeaders.push_back(&line);
      FSectionByName.try_emplace(LowerAscii(line.Name), FHeaders.size());
    } else if (line.Kind == TLineKind::Key && line.Section != 0) {
      // The section's number, not its name, goes into the index key, as in "2\nfont"; a line
      // cannot contain the newline, so the parts stay distinct. Keys under a repeated header get
      // that header's number, which ReadKey never looks up.
      FKeyByName.try_emplace(std::to_string(line.Section) + '\n' + LowerAscii(line.Name), &line);
    }
  }
}

const TIniLine* TIniScan::ReadSection(std::string_view name) const {
  const auto it = FSectionByName.find(LowerAscii(name));
  return it == FSectionByName.end() ? nullptr : FHeaders[it->second - 1];
}

const TIniLine* TIniScan::ReadKey(std::string_view section, std::string_view key) const {
  const auto s = FSectionByName.find(LowerAscii(section));
  if (s == FSectionByName.end()) return nullptr;
  const auto it = FKeyByName.find(std::to_string(s->second) + '\n' + LowerAscii(key));
  return it == FKeyByName.end() ? nullptr : it->second;
}

}  // namespace Ps3iniscan
