// RTL stand-in, a line view of IniFiles: the lines of an INI document one by one, each with its
// number, where it starts, what it is and, for a key line, its key and its value as
// TMemIniFile::ReadString reads it. For tools that must say where in a file something is. The
// view classifies lines with the document's own rules (IniFiles.h gives them), so it reads every
// line as TMemIniFile does; it also names the lines the document ignores (blank lines, comments,
// key lines outside a section that is read, lines that are none of these).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Inifiles {

// What a line is wherever it stands: a key line before the first section, or in a later section
// of a name seen before, is still a Key line, though TMemIniFile reads nothing of it.
enum class TIniLineKind : std::uint8_t { Blank, Comment, Section, Key, Other };

struct TIniLine {
  std::size_t Number = 0;  // 1-based
  std::size_t Offset = 0;  // of the line's first byte in the content
  std::string_view Text;   // without its line end
  TIniLineKind Kind = TIniLineKind::Other;
  // The section header (its index in TIniLines::Headers(), 1-based) the line follows; 0 before
  // the first.
  std::size_t Section = 0;
  std::string_view Name;      // Section: the section's name; Key: the key
  std::string_view RawValue;  // Key: the value as stored, blanks around it removed
  std::string Value;          // Key: the value as read (quotes unwrapped, escapes decoded)
};

// The lines of `content`, split at CR LF, LF and CR as TMemIniFile splits them (a line end at the
// very end starts no further line). `content` must outlive the result.
[[gnu::visibility("default")]] std::vector<TIniLine> ReadIniLines(std::string_view content);

// The lines of a document and the look-ups TMemIniFile makes in it. `content` must outlive it.
class [[gnu::visibility("default")]] TIniLines {
 public:
  explicit TIniLines(std::string_view content);
  ~TIniLines();
  TIniLines(const TIniLines&) = delete;
  TIniLines& operator=(const TIniLines&) = delete;

  const std::vector<TIniLine>& Lines() const noexcept { return FLines; }
  // The section header lines, in document order.
  const std::vector<const TIniLine*>& Headers() const noexcept { return FHeaders; }
  // The header of the section read under `name` (the first of that name, ignoring ASCII case), or
  // nullptr when there is none.
  const TIniLine* ReadSection(std::string_view name) const;
  // The key line ReadString reads for section and key (the first of the section read), or nullptr.
  const TIniLine* ReadKey(std::string_view section, std::string_view key) const;

 private:
  struct TIndex;  // of the sections and of the keys of the sections read

  std::vector<TIniLine> FLines;
  std::vector<const TIniLine*> FHeaders;
  std::unique_ptr<TIndex> FIndex;
};

}  // namespace Inifiles
