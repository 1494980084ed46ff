#include "TextEscape.h"

namespace Textescape {

namespace {
constexpr char HexDigits[] = "0123456789abcdef";
constexpr char UpperHexDigits[] = "0123456789ABCDEF";

bool IsControl(unsigned char c) noexcept { return c < 0x20 || c == 0x7F; }

void AppendLetterEscape(std::string& out, char c) {
  out += '\\';
  out += EscapeLetter(c);
}
}  // namespace

void AppendJsonEscaped(std::string& out, std::string_view utf8) {
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (EscapeLetter(ch) != 0) {
      AppendLetterEscape(out, ch);
    } else if (IsControl(c)) {
      out += "\\u00";
      out += HexDigits[c >> 4];
      out += HexDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
}

void AppendShownEscaped(std::string& out, std::string_view utf8, TShownAs as) {
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '\r' || ch == '\n' || ch == '\t' || (as == TShownAs::Value && (ch == '"' || ch == '\\'))) {
      AppendLetterEscape(out, ch);
    } else if (as == TShownAs::Text && IsControl(c)) {
      out += "\\x";
      out += UpperHexDigits[c >> 4];
      out += UpperHexDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
}

}  // namespace Textescape
