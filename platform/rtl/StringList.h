// RTL stand-in, unit Classes: TStringList, an ordered list of 8-bit lines.
#pragma once

#include "Classes.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace Classes {

class EStringListError : public Sysutils::Exception {
  using Exception::Exception;
};

// Lines are AnsiStrings and may hold any byte, NUL, CR and LF included. Value semantics.
class TStringList {
 public:
  TStringList() = default;

  int Count() const noexcept { return static_cast<int>(FLines.size()); }

  // The line at `index`. Throws EStringListError naming the index when it is outside 0..Count()-1.
  const AnsiString& Strings(int index) const;
  const AnsiString& operator[](int index) const { return Strings(index); }
  AnsiString& operator[](int index);
  // Replaces the line at `index`; same range check as Strings.
  void Put(int index, const AnsiString& line);

  // Appends `line`; returns its index.
  int Add(const AnsiString& line);
  int Add(AnsiString&& line);
  // Inserts `line` before the line at `index` (index == Count() appends). Throws EStringListError
  // when index is outside 0..Count().
  void Insert(int index, const AnsiString& line);
  // Removes the line at `index`; same range check as Strings.
  void Delete(int index);
  void Clear() noexcept { FLines.clear(); }
  // Space for `count` lines, so that many Adds do not reallocate.
  void Reserve(std::size_t count) { FLines.reserve(count); }

  // Every line, each followed by CR LF.
  AnsiString Text() const;
  // Replaces the list by the lines of `text`, split at CR LF, LF and CR. A line end at the very
  // end of `text` does not start another line: "a\r\n" is one line, "" is none, "\r\n" is one
  // empty line.
  void SetText(std::string_view text);

  // SetText with the bytes of the file at `path`. Throws EFOpenError naming the path and the OS
  // reason when the file is absent or cannot be read; the list is then unchanged.
  void LoadFromFile(const AnsiString& path);
  // Writes Text() to `path` with Fileio::WriteWholeFile, whose EFCreateError it lets through.
  void SaveToFile(const AnsiString& path) const;

  std::vector<AnsiString>::const_iterator begin() const noexcept { return FLines.begin(); }
  std::vector<AnsiString>::const_iterator end() const noexcept { return FLines.end(); }

  friend bool operator==(const TStringList& a, const TStringList& b) noexcept { return a.FLines == b.FLines; }

 private:
  std::size_t CheckedIndex(int index, std::size_t limit) const;

  std::vector<AnsiString> FLines;
};

}  // namespace Classes
