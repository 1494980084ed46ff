// Backslash escapes of texts, for the three kinds of output the platform writes.
//
// They differ on purpose, each for what reads its output, and share only the escape letters:
//  - A stored INI value (AppendIniEscaped, for the INI document): only '\\', CR and LF, the three
//    escapes the reader decodes. A tab or a double quote in a value stands for itself, as files
//    written by other tools hold them; escaping more would change what those files read back as.
//  - A JSON string (AppendJsonEscaped): what JSON requires, '"', '\\' and every control
//    character: \b \f \n \r \t by letter, the others and DEL as \u00XX.
//  - A text or name shown in a message (AppendShown, as Sysutils::Quoted shows names): CR, LF and
//    tab by letter so that a message stays on one line, every other control character (C1 ones
//    included) and each byte of no well-formed UTF-8 as \xNN or \uNNNN so that nothing in it acts
//    on the terminal and the message is UTF-8; a quoted name escapes '"' and '\\' too.
// The input of the JSON routine is UTF-8; bytes >= 0x80 pass through it and the INI one unchanged.
// Programs above the platform build their own escapes on these and say so in their own headers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Textescape {

// The letter of the backslash escape of `c` ('\\' for a backslash, '"' for a double quote,
// 'b' 'f' 'n' 'r' 't' for those control characters), or 0 when `c` has none.
constexpr char EscapeLetter(char c) noexcept {
  switch (c) {
    case '\\':
      return '\\';
    case '"':
      return '"';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return 0;
  }
}

// Appends `value` with '\\', CR and LF escaped and every other byte as it is.
inline void AppendIniEscaped(std::string& out, std::string_view value) {
  for (const char c : value) {
    if (c == '\\' || c == '\r' || c == '\n') {
      out += '\\';
      out += EscapeLetter(c);
    } else {
      out += c;
    }
  }
}

// Appends `utf8` escaped for the inside of a JSON string.
void AppendJsonEscaped(std::string& out, std::string_view utf8);

// The length of the well-formed UTF-8 character starting at `at` (1 for ASCII, 2 to 4 for a
// multi-byte sequence), else 0. glibc's iconv lets the old forms beyond U+10FFFF through from
// UTF-8 to UTF-8, so UTF-8 text is checked here rather than by iconv.
std::size_t Utf8SequenceAt(std::string_view t, std::size_t at) noexcept;

// Where the first byte of `t` that starts no well-formed UTF-8 character is (see Utf8SequenceAt),
// or std::string_view::npos when `t` is all UTF-8. Runs of ASCII are passed a word at a time.
std::size_t FirstInvalidUtf8(std::string_view t) noexcept;

// Is `c` a continuation byte of a UTF-8 character (10xxxxxx), one that starts no character?
constexpr bool IsUtf8Continuation(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends `text` made fit for one line of UTF-8 in a message: well-formed UTF-8 as it is, a
// control character as \n, \r, \t, \xNN or (U+0080..U+009F) \uNNNN, each byte of no
// well-formed UTF-8 character as \xNN; with `quoting`, '"' and '\\' after a backslash too.
void AppendShown(std::string& out, std::string_view text, bool quoting);
}  // namespace Textescape
