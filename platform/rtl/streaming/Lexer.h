// The tokens of form text (identifiers, integers, strings, symbols) and the lexer that reads them,
// shared by the reader; how an error's position is told. The calls made for every token are
// defined here, so that the reader's loop inlines them.
#pragma once

#include "Chars.h"
#include "Classes.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Classes::Formtext {

// Names quoted in error messages are cut here, so a huge token does not make a huge message.
inline constexpr std::size_t QuotedTokenLimit = 64;

// Byte classes the reader's inner loops test a byte at a time: one load instead of a chain of compares.
enum : unsigned char { IdentByte = 1, QuotedStopByte = 2, SpaceByte = 4 };
inline constexpr std::array<unsigned char, 256> ByteClasses = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (IsIdentStart(ch) || IsDigit(ch)) table[static_cast<std::size_t>(c)] |= IdentByte;
    if (ch == '\'' || ch == '\n' || ch == '\r') table[static_cast<std::size_t>(c)] |= QuotedStopByte;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') table[static_cast<std::size_t>(c)] |= SpaceByte;
  }
  return table;
}();
inline bool HasClass(char c, unsigned char cls) noexcept {
  return (ByteClasses[static_cast<unsigned char>(c)] & cls) != 0;
}
inline bool IsIdentChar(char c) noexcept { return HasClass(c, IdentByte); }

// Where a token starts: its offset in the text. Its line and column (TFormLexer::Fail) are counted
// only for a message, so that the lexer's loops keep no position of their own.
struct TPos {
  std::size_t Offset = 0;
};

enum class TTokenKind { EndOfInput, Ident, Integer, String, Symbol };

struct TToken {
  TTokenKind Kind = TTokenKind::EndOfInput;
  TPos Pos;
  std::string_view Text;  // the source of an identifier, integer or symbol
  // A string's bytes, parts joined: a view of the text when it is one quoted part with no quote
  // inside (most are), else of the lexer's buffer, until its next string.
  std::string_view String;
  std::int64_t Number = 0;  // an integer's value
};

// CR LF, LF and a lone CR each end one line; columns count bytes from 1.
struct TLineColumn {
  std::size_t Line = 1;
  std::size_t Column = 1;
};

TLineColumn LineColumnAt(std::string_view text, std::size_t offset) noexcept;

// Throws EReadError: "line L, column C: " and the message.
[[noreturn]] void FailAt(TLineColumn at, std::string_view message);

// A token named in a message, in single quotes as form text writes names; unlike
// Sysutils::Quoted it is cut at QuotedTokenLimit.
std::string QuotedToken(std::string_view s);

// The token as a message names it: "end of input", 'Name', integer '12', "a string", ...
std::string Describe(const TToken& t);

inline bool IsKeyword(const TToken& t, std::string_view word) {
  return t.Kind == TTokenKind::Ident && Sysutils::SameText(t.Text, word);
}

// `object` and `end` frame objects; they are never a name, class or value.
inline bool IsReserved(const TToken& t) { return IsKeyword(t, "object") || IsKeyword(t, "end"); }

inline bool IsSymbol(const TToken& t, char c) { return t.Kind == TTokenKind::Symbol && t.Text[0] == c; }

class TFormLexer {
 public:
  explicit TFormLexer(std::string_view text) : FText(text) {}

  [[noreturn]] void Fail(TPos pos, std::string_view message) const { FailAt(LineColumnAt(FText, pos.Offset), message); }

  // Steps over the blanks and line ends there and over `c` after them, if `c` comes next, as
  // Next would read it: a symbol token. Otherwise stops after the blanks.
  bool SkipSymbol(char c) noexcept {
    SkipBlanks();
    if (AtEnd() || Peek() != c) return false;
    Advance();
    return true;
  }
  std::size_t LineOf(TPos pos) const noexcept { return LineColumnAt(FText, pos.Offset).Line; }

  // The bytes of a string token, as an AnsiString for a setter that takes one: a copy the lexer
  // keeps until the next call.
  const AnsiString& StringValue(const TToken& t) {
    FString.str().assign(t.String);
    return FString;
  }

  TToken Next() {
    SkipBlanks();
    TToken t;
    t.Pos = {FAt};
    if (AtEnd()) return t;
    const char c = Peek();
    const std::size_t start = FAt;
    if (IsIdentStart(c)) {
      FAt = IdentRunEnd(FAt + 1);
      t.Kind = TTokenKind::Ident;
      t.Text = FText.substr(start, FAt - start);
    } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(PeekAt(1)))) {
      ReadInteger(t);
    } else if (c == '\'' || c == '#') {
      t.Kind = TTokenKind::String;
      t.String = ReadString();
    } else {
      Advance();
      t.Kind = TTokenKind::Symbol;
      t.Text = FText.substr(start, 1);
    }
    return t;
  }

 private:
  bool AtEnd() const noexcept { return FAt >= FText.size(); }
  char Peek() const noexcept { return FText[FAt]; }
  char PeekAt(std::size_t ahead) const noexcept { return FAt + ahead < FText.size() ? FText[FAt + ahead] : '\0'; }

  void Advance() noexcept { ++FAt; }

  // Blanks and line ends alike: a line end separates tokens as a blank does.
  void SkipBlanks() noexcept {
    std::size_t run = FAt;
    while (run < FText.size() && HasClass(FText[run], SpaceByte)) ++run;
    FAt = run;
  }

  // The end of the identifier characters from `from`. Property names run to dozens of bytes, so
  // SSE2 looks at sixteen at a time: letters are the bytes whose value with bit 5 set lies in
  // 'a'..'z', found, like the digits, by a signed compare after a shift of the range to -128.
  std::size_t IdentRunEnd(std::size_t from) const noexcept {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i caseBit = _mm_set1_epi8(0x20), underscore = _mm_set1_epi8('_');
    const __m128i toLetters = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i toDigits = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i letters = _mm_set1_epi8(static_cast<char>(-128 + 26)),
                  digits = _mm_set1_epi8(static_cast<char>(-128 + 10));
    for (; from + 16 <= FText.size(); from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FText.data() + from));
      const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(bytes, caseBit), toLetters), letters);
      const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(bytes, toDigits), digits);
      const __m128i ident = _mm_or_si128(_mm_or_si128(letter, digit), _mm_cmpeq_epi8(bytes, underscore));
      const auto other = static_cast<unsigned>(~_mm_movemask_epi8(ident)) & 0xFFFFu;
      if (other) return from + static_cast<std::size_t>(std::countr_zero(other));
    }
#endif
    while (from < FText.size() && IsIdentChar(FText[from])) ++from;
    return from;
  }

  // The end of the bytes from `from` that a quoted part takes as they are: the next quote, CR or
  // LF, or the end. Texts run to dozens of bytes, so SSE2 looks at sixteen at a time.
  std::size_t QuotedRunEnd(std::size_t from) const noexcept {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i quote = _mm_set1_epi8('\''), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; from + 16 <= FText.size(); from += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FText.data() + from));
      const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote),
                                         _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
      const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
      if (found) return from + static_cast<std::size_t>(std::countr_zero(found));
    }
#endif
    while (from < FText.size() && !HasClass(FText[from], QuotedStopByte)) ++from;
    return from;
  }

  // A string from its first quote or #: a view of one plain quoted part straight from the text;
  // anything else joined in FJoined.
  std::string_view ReadString() {
    if (Peek() == '\'') {
      const std::size_t open = FAt;
      const std::size_t close = QuotedRunEnd(open + 1);
      if (close < FText.size() && FText[close] == '\'' &&
          (close + 1 >= FText.size() || (FText[close + 1] != '\'' && FText[close + 1] != '#'))) {
        FAt = close + 1;
        SkipBlanks();
        if (AtEnd() || Peek() != '+') return FText.substr(open + 1, close - open - 1);
        FAt = open;  // continued after a `+`: joined from the start
      }
    }
    return ReadJoinedString();
  }

  // Defined in Lexer.cpp: once per integer or joined string, not per byte.
  void ReadInteger(TToken& t);
  std::string_view ReadJoinedString();
  char ReadCharCode();

  std::string_view FText;
  std::size_t FAt = 0;
  // The room joined strings are written into, through a pointer: its size is the room, and it
  // only grows, so that the texts that follow reuse it.
  std::string FJoined;
  AnsiString FString;  // StringValue's copy
};

}  // namespace Classes::Formtext
