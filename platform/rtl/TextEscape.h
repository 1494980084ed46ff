// Backslash escapes of texts: every routine of the system that escapes a text for a reader.
//
// They differ on purpose, each for what reads its output, and share only the escape letters:
//  - A stored INI value (AppendIniEscaped, for the INI document): only '\\', CR and LF, the three
//    escapes the reader decodes. A tab or a double quote in a value stands for itself, as files
//    written by other tools hold them; escaping more would change what those files read back as.
//  - A JSON string (AppendJsonEscaped, for lumaro-ps3's reports): what JSON requires, '"', '\\'
//    and every control character: \b \f \n \r \t by letter, the others and DEL as \u00XX.
//  - A text shown in a message (AppendShownEscaped, for lumaro-ps3's messages): CR, LF and tab
//    by letter, so that a message stays on one line. A value shown as TShownAs::Value escapes '"'
//    and '\\' as well, so it reads unchanged between its quotes, and passes every other byte as
//    it is; a name or a text shown as TShownAs::Text leaves '"' and '\\' as they are and shows
//    every other control character and DEL as \xNN (two upper-case hex digits).
// The input of the JSON and message routines is UTF-8; bytes >= 0x80 pass through unchanged in
// all three.
#pragma once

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

enum class TShownAs { Value, Text };

// Appends `utf8` escaped for a message, as the header comment above describes for `as`.
void AppendShownEscaped(std::string& out, std::string_view utf8, TShownAs as);

}  // namespace Textescape
