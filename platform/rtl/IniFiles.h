// RTL stand-in, unit IniFiles: TMemIniFile, an INI document held in memory that keeps every byte
// it does not change.
//
// Reading a document:
//   - lines end in CR LF, LF or CR; bytes are taken as they are (NUL and 0x80-0xFF included);
//   - a line whose first non-blank character (blank: space, tab) is ';' or '#' is a comment;
//   - a line "[name]" (blanks around it and around the name allowed, text after the first ']'
//     ignored) opens section `name`;
//   - inside a section, a line holding '=' is a key line: the key is the text before the first
//     '=', the value the text after it, both without surrounding blanks. A value wrapped in double
//     quotes (two bytes at least, the first and the last '"') is unwrapped, and inside it "\\",
//     "\r" and "\n" stand for backslash, CR and LF; any other backslash stays as it is;
//   - every other line (blank lines, key lines before the first section, lines without '=') is
//     kept but means nothing.
// Section and key names match ignoring ASCII case; where a section or a key occurs more than once,
// the first occurrence is the one read and written, the later ones are kept untouched.
//
// Writing a document: each line is written followed by CR LF. A line that no WriteString changed
// is written as it was read, byte for byte; a key line whose value changed becomes "key=value"
// with the key as it was spelt in the file. So a save that changes nothing gives back a CR LF file
// byte for byte, while the lines of an LF or CR file come back ending in CR LF (and a missing
// final line end gets one). A value is written as it is unless reading it back would change it
// (it holds CR or LF, starts or ends with a blank, or is wrapped in double quotes); then it is
// written wrapped in double quotes with the three escapes above. Every value reads back as written.
#pragma once

#include "Classes.h"
#include "StringList.h"

#include <memory>
#include <string>
#include <string_view>

namespace Inifiles {

using System::AnsiString;

namespace Detail {
class TDocument;  // ini/Document.h
}

class EIniFileException : public Sysutils::Exception {
  using Exception::Exception;
};

// The value a key line's stored text stands for, by the reading rules above: a value wrapped in
// double quotes is unwrapped and its escapes decoded; any other text is the value as it stands.
std::string DecodeValue(std::string_view stored);

class TMemIniFile {
 public:
  // Reads the whole file at `fileName` once. A path that names no file (nothing there, a folder,
  // a path through a file, a name too long) gives an empty document bound to that path; the
  // empty path gives an empty document bound to no file.
  // Throws Classes::EFOpenError naming the path and the OS reason when the file exists but cannot
  // be read (no permission, a read error).
  explicit TMemIniFile(const AnsiString& fileName);
  ~TMemIniFile();
  TMemIniFile(TMemIniFile&&) noexcept;
  TMemIniFile& operator=(TMemIniFile&&) noexcept;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const AnsiString& FileName() const noexcept { return FFileName; }

  // The value of `key` in `section`, also when it is empty; `defaultValue` when the section does
  // not hold the key.
  AnsiString ReadString(std::string_view section, std::string_view key, const AnsiString& defaultValue) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Fills `names` (cleared first) with the sections, in document order, each once.
  void ReadSections(Classes::TStringList& names) const;
  // Fills `keys` (cleared first) with the keys of `section`, in document order, each once.
  void ReadSection(std::string_view section, Classes::TStringList& keys) const;

  // Afterwards `section` holds `key` with `value`, in memory only. A key line already holding
  // this value stays as it is; a changed one is rewritten in place; a new key goes after the last
  // key line of its section (after the section's line when it has no key); a new section goes
  // at the end of the document. No other line changes.
  // Throws EIniFileException, changing nothing, for a name that would not read back from the
  // file: a section holding ']', CR or LF or starting or ending with a blank; a key holding '=',
  // CR or LF, starting or ending with a blank, or starting with ';', '#' or '['.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Writes the document to FileName() through Fileio::WriteWholeFile, whose
  // Classes::EFCreateError it lets through. Throws Classes::EFCreateError when the document is
  // bound to no file.
  void UpdateFile() const;

  // Replaces the document by the lines of `list`, as if a file holding them had been read (a line
  // holding CR or LF therefore becomes several lines).
  void SetStrings(const Classes::TStringList& list);
  // Fills `list` (cleared first) with the lines of the document as UpdateFile would write them,
  // so that list.Text() is exactly the bytes of the file.
  void GetStrings(Classes::TStringList& list) const;

 private:
  AnsiString FFileName;
  std::unique_ptr<Detail::TDocument> FDocument;
};

}  // namespace Inifiles
