/*
 * Escapes text for JSON strings and for one-line messages, and checks UTF-8. Utf8SequenceAt judges
 * one character; FirstInvalidUtf8 and AppendShown walk a text by the lengths it returns and take 0
 * as a byte that starts no character. The append routines only add to `out`, and nothing is kept
 * between calls.
 */
#include "TextEscape.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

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

std::size_t Utf8SequenceAt(std::string_view t, std::size_t at) noexcept {
  // No bounds check here: `at` must lie inside `t`, and later bytes are read only once `cont` has
  // found them there.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(t[i]); };
  auto cont = [&](std::size_t i) { return i < t.size() && IsUtf8Continuation(t[i]); };
  const unsigned char c = byte(at);
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, so they fall through to the final 0.
  if (c >= 0xC2 && c <= 0xDF) return cont(at + 1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(at + 1) || !cont(at + 2)) return 0;
    if (c == 0xE0 && byte(at + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && byte(at + 1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(at + 1) || !cont(at + 2) || !cont(at + 3)) return 0;
    if (c == 0xF0 && byte(at + 1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && byte(at + 1) >= 0x90) return 0;  // beyond U+10FFFF
    return 4;
  }
  return 0;
}

std::size_t FirstInvalidUtf8(std::string_view t) noexcept {
  constexpr std::uint64_t HighBits = 0x8080808080808080ull;
  for (std::size_t at = 0; at < t.size();) {
    if (at + 8 <= t.size()) {
      std::uint64_t word;
      std::memcpy(&word, t.data() + at, sizeof word);
      // Holds for eight ASCII bytes in either byte order.
      if ((word & HighBits) == 0) {
        at += 8;
        continue;
      }
    }
    const std::size_t n = Utf8SequenceAt(t, at);
    if (n == 0) return at;
    at += n;
  }
  return std::string_view::npos;
}

void AppendShown(std::string& out, std::string_view text, bool quoting) {
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    const std::size_t n = Utf8SequenceAt(text, at);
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
    // Here n is 0 or 1, so a broken sequence is passed bytewise: E2 82 before 'A' gives \xE2\x82A.
    ++at;
    if (c == '\n' || c == '\r' || c == '\t') {
      AppendLetterEscape(out, static_cast<char>(c));
    } else if (n == 0 || IsControl(c)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      if (quoting && (c == '"' || c == '\\')) out += '\\';
      out += static_cast<char>(c);
    }
  }
}

}  // namespace Textescape
