/*
 * Makes arbitrary bytes printable in messages: Shown gives plain text, Quoted wraps it in double
 * quotes, and both run through AppendShown, which keeps printable valid UTF-8 and turns controls
 * and broken bytes into escapes. ByteText formats one byte, 10 as 0x0A.
 */
#include "Ps3Errors.h"

#include "Ps3CodePage.h"
#include "TextEscape.h"

#include <cstdio>

namespace Ps3errors {

namespace {

void AppendShown(std::string& out, std::string_view text, bool quoting) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = Ps3codepage::Utf8SequenceAt(text, at);
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) {
      // U+0080..U+009F, the C1 controls a terminal acts on like ESC sequences.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned char>(text[at + 1]));
      out += hex;
      at += 2;
      continue;
    }
    if (n > 1) {
      out += text.substr(at, n);
      at += n;
      continue;
    }
    // A broken byte (n is 0) is consumed alone, so the scan always advances.
    ++at;
    if (c == '\n' || c == '\r' || c == '\t') {
      out += '\\';
      out += Textescape::EscapeLetter(static_cast<char>(c));
    } else if (n == 0 || c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      if (quoting && (c == '"' || c == '\\')) out += '\\';
      out += static_cast<char>(c);
    }
  }
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendShown(out, text, false);
  return out;
}

std::string Quoted(std::string_view path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  AppendShown(quoted, path, true);
  quoted += '"';
  return quoted;
}

std::string ByteText(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

}  // namespace Ps3errors
