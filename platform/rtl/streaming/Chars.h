// The characters of form text, as the lexer and the writer both class them.
#pragma once

namespace Classes::Formtext {

constexpr bool IsIdentStart(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }
// A byte the writer puts inside quotes; every other one is written as #nnn.
constexpr bool IsPlainChar(unsigned char c) noexcept { return c >= 0x20 && c < 0x7F; }

}  // namespace Classes::Formtext
