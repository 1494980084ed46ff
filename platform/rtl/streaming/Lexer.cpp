#include "Lexer.h"

#include <algorithm>
#include <utility>

namespace Classes::Formtext {

TLineColumn LineColumnAt(std::string_view text, std::size_t offset) noexcept {
  TLineColumn at;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++at.Line;
      at.Column = 1;
    } else {
      ++at.Column;
    }
  }
  return at;
}

void FailAt(TLineColumn at, std::string_view message) {
  std::string text = "line ";
  text += std::to_string(at.Line);
  text += ", column ";
  text += std::to_string(at.Column);
  text += ": ";
  text += message;
  throw EReadError(std::move(text));
}

std::string QuotedToken(std::string_view s) {
  std::string out = "'";
  if (s.size() > QuotedTokenLimit) {
    out.append(s.substr(0, QuotedTokenLimit)).append("...");
  } else {
    out.append(s);
  }
  return out + "'";
}

std::string Describe(const TToken& t) {
  switch (t.Kind) {
    case TTokenKind::EndOfInput:
      return "end of input";
    case TTokenKind::Ident:
      return QuotedToken(t.Text);
    case TTokenKind::Integer:
      return "integer " + QuotedToken(t.Text);
    case TTokenKind::String:
      return "a string";
    case TTokenKind::Symbol: {
      const auto c = static_cast<unsigned char>(t.Text[0]);
      if (IsPlainChar(c)) return QuotedToken(t.Text);
      return "character #" + std::to_string(c);
    }
  }
  return "?";
}

void TFormLexer::ReadInteger(TToken& t) {
  const std::size_t start = FAt;
  const bool negative = Peek() == '-';
  if (Peek() == '-' || Peek() == '+') Advance();
  // Accumulate the magnitude; one past INT64_MAX is allowed for the most negative value.
  constexpr std::uint64_t Limit = static_cast<std::uint64_t>(INT64_MAX) + 1;
  std::uint64_t magnitude = 0;
  bool overflow = false;
  while (!AtEnd() && IsDigit(Peek())) {
    const auto digit = static_cast<std::uint64_t>(Peek() - '0');
    if (magnitude > (Limit - digit) / 10)
      overflow = true;
    else
      magnitude = magnitude * 10 + digit;
    Advance();
  }
  t.Kind = TTokenKind::Integer;
  t.Text = FText.substr(start, FAt - start);
  if (!AtEnd() && IsIdentChar(Peek()))
    Fail(t.Pos, "malformed number " + QuotedToken(FText.substr(start, FAt - start + 1)));
  if (overflow || (!negative && magnitude == Limit)) Fail(t.Pos, "integer " + QuotedToken(t.Text) + " is out of range");
  t.Number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// One run of quoted parts and #nnn codes; a `+` after it joins the next run, across lines.
void TFormLexer::ReadString(std::string& value) {
  for (;;) {
    while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
      if (Peek() == '\'')
        ReadQuotedPart(value);
      else
        ReadCharCode(value);
    }
    SkipBlanks();
    if (AtEnd() || Peek() != '+') return;
    Advance();
    SkipBlanks();
    if (AtEnd() || (Peek() != '\'' && Peek() != '#')) Fail({FAt}, "expected a string after '+'");
  }
}

// The end of the bytes from `from` that a quoted part takes as they are: the next quote, CR or
// LF, or the end. Texts run to dozens of bytes, so SSE2 looks at sixteen at a time.
std::size_t TFormLexer::QuotedRunEnd(std::size_t from) const noexcept {
#if defined(__SSE2__) && defined(__x86_64__)
  const __m128i quote = _mm_set1_epi8('\''), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; from + 16 <= FText.size(); from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FText.data() + from));
    const __m128i stops =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found) return from + static_cast<std::size_t>(std::countr_zero(found));
  }
#endif
  while (from < FText.size() && !HasClass(FText[from], QuotedStopByte)) ++from;
  return from;
}

void TFormLexer::ReadQuotedPart(std::string& value) {
  const TPos open{FAt};
  Advance();
  for (;;) {
    const std::size_t run = QuotedRunEnd(FAt);
    value.append(FText.substr(FAt, run - FAt));
    FAt = run;
    if (AtEnd() || Peek() != '\'') Fail(open, "unterminated string");
    Advance();
    if (AtEnd() || Peek() != '\'') return;
    value += '\'';
    Advance();
  }
}

void TFormLexer::ReadCharCode(std::string& value) {
  const TPos hash{FAt};
  Advance();
  if (AtEnd() || !IsDigit(Peek())) Fail(hash, "expected a decimal character code after '#'");
  const std::size_t start = FAt;
  unsigned code = 0;
  for (; !AtEnd() && IsDigit(Peek()); ++FAt)
    if (code <= 255) code = code * 10 + static_cast<unsigned>(Peek() - '0');
  if (code > 255) {
    const std::string_view digits = FText.substr(start, std::min(FAt - start, QuotedTokenLimit));
    Fail(hash, "character code #" + std::string(digits) + " is above 255");
  }
  value += static_cast<char>(static_cast<unsigned char>(code));
}

}  // namespace Classes::Formtext
