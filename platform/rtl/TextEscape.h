// Backslash escapes of texts, and where each kind of output escapes its texts.
//
// They differ on purpose, each for what reads its output, and share only the escape letters:
//  - A stored INI value (AppendIniEscaped, for the INI document): only '\\', CR and LF, the three
//    escapes the reader decodes. A tab or a double quote in a value stands for itself, as files
//    written by other tools hold them; escaping more would change what those files read back as.
//  - A JSON string (AppendJsonEscaped, for lumaro-ps3's reports): what JSON requires, '"', '\\'
//    and every control character: \b \f \n \r \t by letter, the others and DEL as \u00XX.
//  - A text or name shown in a message of lumaro-ps3 (Ps3errors::Shown and Ps3errors::Quoted in
//    tools/cli/Ps3Errors.h): CR, LF and tab by letter so that a message stays on one line, every
//    other control character (C1 ones included) and each byte of no well-formed UTF-8 as \xNN or
//    \uNNNN so that nothing in it acts on the terminal; a quoted name escapes '"' and '\\' too. It
//    lives with the tool because only the tool knows UTF-8 well-formedness.
//  - The preview page of lumaro-ps3 (EscapeHtml, EscapeScriptJson in tools/cli/Ps3Preview.h):
//    HTML character references, and in the JSON it embeds '<', '>' and '&' as \u escapes too, so
//    that no text can end the script element.
// The input of the JSON routine is UTF-8; bytes >= 0x80 pass through it and the INI one unchanged.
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
}  // namespace Textescape
