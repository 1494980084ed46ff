// The lines of a translation file as TMemIniFile reads them, with their numbers, so that `check`
// can say where each finding is. IniFiles exposes no line-level view; this one follows its rules
// (the tests compare every value found here with TMemIniFile::ReadString).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine::IniScan {

enum class TLineKind { Blank, Comment, Section, Key, Other };

struct TIniLine {
  std::size_t Number = 0;  // 1-based
  std::size_t Offset = 0;  // of the line's first byte in the content
  std::string_view Text;   // without its line end
  TLineKind Kind = TLineKind::Other;
  // The section header (its index in Headers(), 1-based) the line follows; 0 before the first.
  std::size_t Section = 0;
  std::string_view Name;      // Section: the section's name; Key: the key
  std::string_view RawValue;  // Key: the value as written, blanks around it removed
  std::string Value;          // Key: the value as read (quotes unwrapped, escapes decoded)
};

// Splits `content` into lines at CR LF, LF and CR (a line end at the very end starts no further
// line) and classifies each. `content` must outlive the result.
std::vector<TIniLine> ScanLines(std::string_view content);

// A scanned document and the look-ups TMemIniFile makes. The content must outlive the scan.
class TIniScan {
 public:
  explicit TIniScan(std::string_view content);
  TIniScan(const TIniScan&) = delete;
  TIniScan& operator=(const TIniScan&) = delete;

  const std::vector<TIniLine>& Lines() const noexcept { return FLines; }
  // The section header lines, in document order.
  const std::vector<const TIniLine*>& Headers() const noexcept { return FHeaders; }
  // The header of the section read under `name` (the first of that name, ignoring ASCII case), or
  // nullptr when there is none.
  const TIniLine* ReadSection(std::string_view name) const;
  // The key line ReadString reads for section and key (the first of the section read), or nullptr.
  const TIniLine* ReadKey(std::string_view section, std::string_view key) const;

 private:
  // A name in a section (header index, 1-based; 0 for a section's own name), matched ignoring
  // ASCII case. The names are views into the content, so a look-up allocates nothing.
  struct TName {
    std::size_t Section;
    std::string_view Name;
  };
  struct TNameHash {
    std::size_t operator()(const TName& n) const noexcept;
  };
  struct TNameEqual {
    bool operator()(const TName& a, const TName& b) const noexcept;
  };

  std::vector<TIniLine> FLines;
  std::vector<const TIniLine*> FHeaders;
  std::unordered_map<TName, std::size_t, TNameHash, TNameEqual> FSectionByName;  // -> header index
  std::unordered_map<TName, const TIniLine*, TNameHash, TNameEqual> FKeyByName;
};

}  // namespace Engine::IniScan
