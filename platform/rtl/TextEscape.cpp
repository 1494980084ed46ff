#include "TextEscape.h"

namespace Textescape {

namespace {
constexpr char HexDigits[] = "0123456789abcdef";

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

}  // namespace Textescape
