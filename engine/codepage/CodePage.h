// Code pages of translation files, through iconv: what the tool prints goes to a UTF-8 terminal,
// and `convert` re-encodes whole files.
#pragma once

#include "TextEscape.h"
#include "engine/support/Errors.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::CodePage {

// One iconv conversion from one encoding to another.
class TConverter {
 public:
  // Throws Engine::Errors::EToolError (exit 2) when iconv knows either name not.
  TConverter(const std::string& from, const std::string& to);
  ~TConverter();
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  struct TResult {
    bool Ok = true;
    std::size_t FailOffset = 0;  // where in the input the conversion stopped
    bool Incomplete = false;     // the input ends inside a multi-byte sequence
  };
  // Appends the conversion of `in` to `out`, starting from the initial shift state; stops at the
  // first sequence that is invalid in the source or has no equivalent in the target, `out` then
  // holding the conversion of everything before it. From UTF-8 into a code page named without
  // iconv options ("//TRANSLIT", "//IGNORE"), a character whose bytes decode to another character
  // (not merely a canonically equivalent form) has no equivalent either: no text changes on its
  // way into a code page.
  TResult Run(std::string_view in, std::string& out);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// The one rule for a code page that names a translation file's encoding, for every command:
// throws Engine::Errors::EToolError (exit 2, one line) for a name with iconv's conversion options
// (//TRANSLIT, //IGNORE), which would change or drop texts without a word, and for a code page
// that does not write the INI file's syntax (brackets, '=', ';', quotes, blanks, line ends,
// letters and digits) as the same ASCII bytes (UTF-16, UTF-32, UCS-2, ...), of which the
// component would read nothing. `conversionOnly`: check only the options (a file read to be
// converted may be in any encoding).
void RequireFileCodePage(const std::string& name, bool conversionOnly = false);

// A code page as a source of text shown in UTF-8.
class TCodePage {
 public:
  // Throws Engine::Errors::EToolError (exit 2) as RequireFileCodePage does, and when iconv cannot
  // convert the name to UTF-8.
  explicit TCodePage(const std::string& name);
  ~TCodePage();
  TCodePage(const TCodePage&) = delete;
  TCodePage& operator=(const TCodePage&) = delete;

  const std::string& Name() const noexcept { return FName; }
  bool IsUtf8() const noexcept { return FIsUtf8; }
  // Every byte is one character or undefined (windows-1252, ISO-8859-x, ...).
  bool IsSingleByte() const noexcept { return FSingleByte; }

  // The offsets of the bytes in `text` that are no character of the code page (in a multi-byte
  // code page: the first byte of each invalid or incomplete sequence).
  std::vector<std::size_t> UndefinedBytes(std::string_view text) const;
  // `text` in UTF-8; each undefined byte becomes U+FFFD.
  std::string ToUtf8(std::string_view text) const;

  // How many columns `text` takes on a terminal, character by character: an East Asian wide
  // character two, a combining mark or a control character none, an undefined byte one (it shows
  // as U+FFFD).
  std::size_t Columns(std::string_view text) const;
  // The length in bytes of the longest start of `text` that takes at most `columns` columns. It
  // ends between two characters, and keeps the marks that take no column with their character.
  std::size_t FitColumns(std::string_view text, std::size_t columns) const;

 private:
  std::string FName;
  bool FIsUtf8 = false;
  bool FSingleByte = false;
  std::array<std::string, 256> FTable;        // single-byte: each byte's UTF-8 form, empty when undefined
  std::array<unsigned char, 256> FColumns{};  // single-byte: each byte's columns
  // The character at `at`: its length in bytes and its columns.
  struct TCharacter {
    std::size_t Length;
    std::size_t Columns;
  };
  TCharacter CharacterAt(std::string_view text, std::size_t at) const;
  std::unique_ptr<TConverter> FConverter;
};

using Textescape::FirstInvalidUtf8;
using Textescape::Utf8SequenceAt;

using Textescape::IsUtf8Continuation;

// The UTF-8 character at the start of `utf8` for a message: itself in double quotes and its code
// point, e.g. "\"€\" (U+20AC)".
std::string DescribeCharacter(std::string_view utf8);

// The language tag a translation file is named by, subtags joined by '_': "de" of "de.ini", "pt_BR" of
// "dir/pt-BR.ini"; empty when the name is no tag ("x.ini", "-").
std::string LanguageOf(const std::string& path);

// The Windows ANSI code page of the language `path` is named for ("CP932" for ja.ini, "WINDOWS-1250"
// for pl.ini or sr-Latn.ini, "WINDOWS-1251" for ru.ini or sr.ini), else "windows-1252": a translation
// file is kept in the code page of the host it is for.
std::string AnsiCodePageOf(const std::string& path);

// True for the names iconv uses for UTF-8 ("UTF-8", "utf8", ignoring case and '-', '_').
bool IsUtf8Name(std::string_view name) noexcept;

}  // namespace Engine::CodePage
