/*
 * Implements a list of byte-string lines held in one vector, together with its conversion to and
 * from a single text. Access by index goes through one range check, which throws before the vector
 * is touched. Loading reads the whole file and hands its bytes to the splitter; saving joins the
 * lines and writes the result in one call. A line that itself contains CR or LF comes back from
 * such a round trip as several lines.
 */
#include "StringList.h"

#include "FileIO.h"

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace Classes {

// `limit` is exclusive: access to an existing line passes the line count, while Insert passes one
// more.
std::size_t TStringList::CheckedIndex(int index, std::size_t limit) const {
  if (index < 0 || static_cast<std::size_t>(index) >= limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return static_cast<std::size_t>(index);
}

const AnsiString& TStringList::Strings(int index) const { return FLines[CheckedIndex(index, FLines.size())]; }

AnsiString& TStringList::operator[](int index) { return FLines[CheckedIndex(index, FLines.size())]; }

void TStringList::Put(int index, const AnsiString& line) { FLines[CheckedIndex(index, FLines.size())] = line; }

int TStringList::Add(const AnsiString& line) {
  FLines.push_back(line);
  return Count() - 1;
}

int TStringList::Add(AnsiString&& line) {
  FLines.push_back(std::move(line));
  return Count() - 1;
}

void TStringList::Insert(int index, const AnsiString& line) {
  // With three lines the limit is 4, so index 3 is accepted and the insertion lands at the end.
  const std::size_t at = CheckedIndex(index, FLines.size() + 1);
  FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at), line);
}

void TStringList::Delete(int index) {
  const std::size_t at = CheckedIndex(index, FLines.size());
  FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(at));
}

AnsiString TStringList::Text() const {
  std::size_t size = 0;
  // The 2 is for the CR LF after each line, so the reserved size is exact.
  for (const AnsiString& line : FLines) size += line.Length() + 2;
  std::string text;
  text.reserve(size);
  for (const AnsiString& line : FLines) {
    text += line.str();
    text += "\r\n";
  }
  return AnsiString(std::move(text));
}

void TStringList::SetText(std::string_view text) {
  // Built apart from FLines, so `text` may view a line of this very list, and an exception while
  // splitting leaves the list as it was.
  std::vector<AnsiString> lines;
  // The next CR and the next LF, each searched for on its own: find_first_of would search its
  // set once per byte.
  auto next = [&](char c, std::size_t from) {
    const std::size_t at = text.find(c, from);
    return at == std::string_view::npos ? text.size() : at;
  };
  std::size_t nextCR = next('\r', 0), nextLF = next('\n', 0);
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A position is searched for again only once `pos` has passed it. In a text without CR, nextCR
    // stays at text.size() and the text is scanned for CR just once.
    if (nextCR < pos) nextCR = next('\r', pos);
    if (nextLF < pos) nextLF = next('\n', pos);
    const std::size_t end = nextCR < nextLF ? nextCR : nextLF;
    lines.emplace_back(text.substr(pos, end - pos));
    // The last line had no line end; leaving here also keeps text[end] below within bounds.
    if (end == text.size()) break;
    pos = end + 1;
    // CR LF counts as one line end: in "a\r\nb" the CR at 1 ends "a", the LF at 2 is skipped and
    // "b" starts at 3.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  FLines = std::move(lines);
}

void TStringList::LoadFromFile(const AnsiString& path) {
  std::optional<AnsiString> bytes = Fileio::ReadWholeFile(path);
  // An empty result is reported as a missing file; throwing before SetText keeps the old lines.
  if (!bytes) throw EFOpenError(Fileio::OpenErrorMessage(path, ENOENT));
  SetText(*bytes);
}

void TStringList::SaveToFile(const AnsiString& path) const { Fileio::WriteWholeFile(path, Text()); }

}  // namespace Classes
