/*
 * Holds the parts of the form lexer that run once per number or joined string, and the wording of
 * errors. A read method starts with FAt on the token's first character and leaves it past the
 * token, or throws EReadError through Fail. Joined strings are built in FJoined, which the next
 * joined string overwrites, so the returned view must be used or copied before then.
 */
#include "Lexer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Classes::Formtext {

TLineColumn LineColumnAt(std::string_view text, std::size_t offset) noexcept {
  TLineColumn at;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const char c = text[i];
    // The CR of a CR LF only counts as a column and its LF ends the line, so the pair ends one
    // line, not two.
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
    // Tested before multiplying, so magnitude never passes Limit (2^63) and cannot wrap. At
    // 922337203685477580 a further 8 gives exactly 2^63, while a 9 sets overflow. The remaining
    // digits are still read, so that the token covers the whole number.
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
  // Negating while unsigned avoids signed overflow: for 2^63, 0 - magnitude is 2^63 again, which
  // converts to INT64_MIN.
  t.Number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

// Runs of quoted parts and #nnn codes, a `+` between two runs joining them across lines. A part
// adds at most as many bytes as it takes in the text, so room is made for a whole part before it
// is copied, and the bytes go in through a pointer.
std::string_view TFormLexer::ReadJoinedString() {
  std::size_t length = 0;
  // FJoined.size() is the room and `length` the bytes used. Growing can move the buffer, so each
  // write asks for its pointer anew.
  auto room = [&](std::size_t more) {
    if (FJoined.size() - length < more) FJoined.resize(std::max(2 * FJoined.size(), length + more));
    return FJoined.data() + length;
  };
  for (;;) {
    while (!AtEnd() && (Peek() == '\'' || Peek() == '#')) {
      if (Peek() == '#') {
        const char c = ReadCharCode();
        *room(1) = c;
        ++length;
        continue;
      }
      const TPos open{FAt};
      Advance();
      for (;;) {
        const std::size_t run = QuotedRunEnd(FAt);
        std::memcpy(room(run - FAt), FText.data() + FAt, run - FAt);
        length += run - FAt;
        FAt = run;
        // A run also stops at CR or LF, so a quoted part cannot span lines. The error points at
        // the opening quote, not at the place where the text broke off.
        if (AtEnd() || Peek() != '\'') Fail(open, "unterminated string");
        Advance();
        if (AtEnd() || Peek() != '\'') break;
        *room(1) = '\'';  // '' inside quotes
        ++length;
        Advance();
      }
    }
    SkipBlanks();
    if (AtEnd() || Peek() != '+') return {FJoined.data(), length};
    Advance();
    SkipBlanks();
    if (AtEnd() || (Peek() != '\'' && Peek() != '#')) Fail({FAt}, "expected a string after '+'");
  }
}

char TFormLexer::ReadCharCode() {
  const TPos hash{FAt};
  Advance();
  if (AtEnd() || !IsDigit(Peek())) Fail(hash, "expected a decimal character code after '#'");
  const std::size_t start = FAt;
  unsigned code = 0;
  // Once code is above 255, further digits are stepped over but not added, so it stays at 2559 or
  // less and cannot wrap. Leading zeros do no harm: #065 gives 65.
  for (; !AtEnd() && IsDigit(Peek()); ++FAt)
    if (code <= 255) code = code * 10 + static_cast<unsigned>(Peek() - '0');
  if (code > 255) {
    const std::string_view digits = FText.substr(start, std::min(FAt - start, QuotedTokenLimit));
    Fail(hash, "character code #" + std::string(digits) + " is above 255");
  }
  return static_cast<char>(static_cast<unsigned char>(code));
}

}  // namespace Classes::Formtext
