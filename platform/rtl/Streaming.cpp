#include "Streaming.h"

#include "FileIO.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace Classes {

namespace {

// A string longer than this goes on continuation lines, this many bytes a line.
constexpr std::size_t StringLineBytes = 64;
// Names quoted in error messages are cut here, so a huge token does not make a huge message.
constexpr std::size_t QuotedTokenLimit = 64;

constexpr bool IsIdentStart(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Byte classes the reader's inner loops test a byte at a time: one load instead of a chain of compares.
enum : unsigned char { IdentByte = 1, QuotedStopByte = 2, SpaceByte = 4 };
constexpr std::array<unsigned char, 256> ByteClasses = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (IsIdentStart(ch) || IsDigit(ch)) table[static_cast<std::size_t>(c)] |= IdentByte;
    if (ch == '\'' || ch == '\n' || ch == '\r') table[static_cast<std::size_t>(c)] |= QuotedStopByte;
    if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') table[static_cast<std::size_t>(c)] |= SpaceByte;
  }
  return table;
}();
bool HasClass(char c, unsigned char cls) noexcept { return (ByteClasses[static_cast<unsigned char>(c)] & cls) != 0; }
bool IsIdentChar(char c) noexcept { return HasClass(c, IdentByte); }
bool IsPlainChar(unsigned char c) noexcept { return c >= 0x20 && c < 0x7F; }

void AppendDecimal(std::string& out, std::int64_t v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

void AppendIndent(std::string& out, std::size_t level) { out.append(2 * level, ' '); }

// The bytes as form-text parts: printable runs quoted, everything else as #nnn.
void AppendStringParts(std::string& out, std::string_view bytes) {
  TFormStringParts parts(out);
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    if (!IsPlainChar(c)) {
      parts.Code(c);
      ++at;
      continue;
    }
    std::size_t end = at + 1;
    while (end < bytes.size() && IsPlainChar(static_cast<unsigned char>(bytes[end]))) ++end;
    parts.Run(bytes.substr(at, end - at));
    at = end;
  }
  parts.Close();
}

// Follows "Name = "; continuation lines are indented at `level`.
void AppendStringValue(std::string& out, std::string_view value, std::size_t level) {
  if (value.empty()) {
    out += "''";
    return;
  }
  if (value.size() <= StringLineBytes) {
    AppendStringParts(out, value);
    return;
  }
  for (std::size_t at = 0; at < value.size(); at += StringLineBytes) {
    out += at == 0 ? "\n" : " +\n";
    AppendIndent(out, level);
    AppendStringParts(out, value.substr(at, StringLineBytes));
  }
}

void AppendProperties(std::string& out, const TComponent& comp, std::size_t level) {
  for (const TPropInfo* p : comp.ClassType().Properties()) {
    if (!p->Stored) continue;
    if (p->Kind == TTypeKind::tkString) {
      if (!p->GetStr) continue;
      const AnsiString value = p->GetStr(comp);
      AppendIndent(out, level);
      out.append(p->Name).append(" = ");
      AppendStringValue(out, value.str(), level + 1);
    } else {
      if (!p->GetOrd) continue;
      const std::int64_t value = p->GetOrd(comp);
      if (p->HasDefault && value == p->Default) continue;
      AppendIndent(out, level);
      out.append(p->Name).append(" = ");
      if (p->Kind == TTypeKind::tkBoolean)
        out += value ? "True" : "False";
      else
        AppendDecimal(out, value);
    }
    out += '\n';
  }
}

void AppendHeader(std::string& out, const TComponent& comp, std::size_t level) {
  AppendIndent(out, level);
  out += "object ";
  if (!comp.Name().IsEmpty()) out.append(comp.Name().str()).append(": ");
  out.append(comp.ClassType().ClassName()).append("\n");
}

// ---- reading ----

// Where a token starts: its offset in the text. Its line and column (TFormLexer::Fail) are counted
// only for a message, so that the lexer's loops keep no position of their own.
struct TPos {
  std::size_t Offset = 0;
};

enum class TTokenKind { EndOfInput, Ident, Integer, String, Symbol };

struct TToken {
  TTokenKind Kind = TTokenKind::EndOfInput;
  TPos Pos;
  std::string_view Text;              // the source of an identifier, integer or symbol
  const AnsiString* Value = nullptr;  // a string's bytes, parts joined: the lexer's, until its next string
  std::int64_t Number = 0;            // an integer's value
};

// CR LF, LF and a lone CR each end one line; columns count bytes from 1.
struct TLineColumn {
  std::size_t Line = 1;
  std::size_t Column = 1;
};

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

[[noreturn]] void FailAt(TLineColumn at, std::string_view message) {
  std::string text = "line ";
  text += std::to_string(at.Line);
  text += ", column ";
  text += std::to_string(at.Column);
  text += ": ";
  text += message;
  throw EReadError(std::move(text));
}

// A token named in a message, in single quotes as form text writes names; unlike
// Sysutils::Quoted it is cut at QuotedTokenLimit.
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

bool IsKeyword(const TToken& t, std::string_view word) {
  return t.Kind == TTokenKind::Ident && Sysutils::SameText(t.Text, word);
}

// `object` and `end` frame objects; they are never a name, class or value.
bool IsReserved(const TToken& t) { return IsKeyword(t, "object") || IsKeyword(t, "end"); }

bool IsSymbol(const TToken& t, char c) { return t.Kind == TTokenKind::Symbol && t.Text[0] == c; }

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
      // One buffer for every string read: its room, once grown, serves the texts that follow.
      FString.str().clear();
      ReadString(FString.str());
      t.Value = &FString;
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

  void ReadInteger(TToken& t) {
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
    if (overflow || (!negative && magnitude == Limit))
      Fail(t.Pos, "integer " + QuotedToken(t.Text) + " is out of range");
    t.Number = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  }

  // One run of quoted parts and #nnn codes; a `+` after it joins the next run, across lines.
  void ReadString(std::string& value) {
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

  void ReadQuotedPart(std::string& value) {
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

  void ReadCharCode(std::string& value) {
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

  std::string_view FText;
  std::size_t FAt = 0;
  AnsiString FString;
};

std::string ObjectTitle(const TComponent& comp) {
  std::string title = comp.Name().IsEmpty() ? std::string() : comp.Name().str() + ": ";
  return title + comp.ClassType().ClassName();
}

class TFormReader {
 public:
  TFormReader(std::string_view text, TComponent* owner) : FLexer(text), FOwner(owner) {}

  TComponent* Read() {
    const TToken first = Next();
    if (!IsKeyword(first, "object")) Fail(first.Pos, "expected 'object', found " + Describe(first));
    OpenObject(first);
    while (!FStack.empty()) {
      TToken t = Next();
      TFrame& top = FStack.back();
      if (IsKeyword(t, "end")) {
        FStack.pop_back();
      } else if (IsKeyword(t, "object")) {
        top.HasChildren = true;
        OpenObject(t);
      } else if (t.Kind == TTokenKind::Ident && !top.HasChildren) {
        ReadProperty(t);
      } else if (t.Kind == TTokenKind::EndOfInput) {
        Fail(t.Pos, "end of input inside object " + ObjectTitle(*top.Component) + " begun at line " +
                        std::to_string(FLexer.LineOf(top.Begun)) + "; expected 'end'");
      } else {
        Fail(t.Pos,
             std::string(top.HasChildren ? "expected 'object' or 'end'" : "expected a property, 'object' or 'end'") +
                 ", found " + Describe(t));
      }
    }
    const TToken rest = Next();
    if (rest.Kind != TTokenKind::EndOfInput)
      Fail(rest.Pos, "unexpected " + Describe(rest) + " after the root object's 'end'");

    for (TComponent* c : FRead) c->SetState(csReading, false);
    for (TComponent* c : FRead) c->Loaded();
    return FRoot.release();
  }

 private:
  struct TFrame {
    TComponent* Component;
    TPos Begun;
    bool HasChildren;
    const TMetaClass* Meta;        // the component's class, asked once
    bool NamesUnique;              // Meta->PropertyNamesUnique()
    std::size_t NextProperty = 0;  // where in Properties() the next property is looked for first
  };

  // The property `name` of the object being read. A stored form holds its properties in
  // published order, less those left at their defaults, so the few after the last one found are
  // tried (spelt exactly) before the index, whose caseless hash costs more than the rest of
  // reading a property.
  const TPropInfo* FindProperty(std::string_view name) {
    constexpr std::size_t Window = 8;
    TFrame& top = FStack.back();
    const TMetaClass& meta = *top.Meta;
    if (top.NamesUnique) {
      const std::span<const std::string_view> names = meta.PropertyNames();
      std::size_t& next = top.NextProperty;
      for (std::size_t i = next; i < names.size() && i < next + Window; ++i) {
        if (names[i] == name) {
          next = i + 1;
          return meta.Properties()[i];
        }
      }
    }
    return meta.FindProperty(name);
  }

  [[noreturn]] void Fail(TPos pos, std::string_view message) const { FLexer.Fail(pos, message); }

  TToken Next() {
    if (FPending) {
      TToken t = std::move(*FPending);
      FPending.reset();
      return t;
    }
    return FLexer.Next();
  }

  TToken ExpectIdent(std::string_view what) {
    TToken t = Next();
    if (t.Kind != TTokenKind::Ident || IsReserved(t))
      Fail(t.Pos, "expected " + std::string(what) + ", found " + Describe(t));
    return t;
  }

  void OpenObject(const TToken& keyword) {
    if (FStack.size() >= static_cast<std::size_t>(MaxFormNesting))
      Fail(keyword.Pos, "objects nested deeper than " + std::to_string(MaxFormNesting) + " levels");
    TToken name = ExpectIdent("a component name or class name after 'object'");
    TToken cls;
    TToken colon = Next();
    if (IsSymbol(colon, ':')) {
      cls = ExpectIdent("a class name after ':'");
    } else {
      FPending = std::move(colon);
      cls = std::move(name);
      name = TToken{};
    }

    const TMetaClass* meta = GetClass(cls.Text);
    if (!meta) Fail(cls.Pos, "class " + QuotedToken(cls.Text) + " not found");
    TComponent* parent = FStack.empty() ? FOwner : FStack.back().Component;
    TComponent* comp = nullptr;
    try {
      comp = meta->Create(parent);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Fail(cls.Pos, "cannot create " + std::string(meta->ClassName()) + ": " + e.what());
    }
    if (!comp) Fail(cls.Pos, "cannot create " + std::string(meta->ClassName()));
    if (FStack.empty()) {
      FRoot.reset(comp);
    } else if (comp->Owner() != parent) {
      parent->InsertComponent(comp);  // so that destroying the root on failure takes it along
    }
    comp->SetState(csLoading, true);
    comp->SetState(csReading, true);
    FRead.push_back(comp);
    const TMetaClass& made = comp->ClassType();
    FStack.push_back({comp, keyword.Pos, false, &made, made.PropertyNamesUnique(), 0});

    if (name.Kind == TTokenKind::Ident) {
      try {
        comp->SetName(AnsiString(name.Text));
      } catch (const std::bad_alloc&) {
        throw;
      } catch (const std::exception& e) {
        Fail(name.Pos, e.what());
      }
    }
  }

  void ReadProperty(const TToken& name) {
    if (FPending || !FLexer.SkipSymbol('=')) {  // what is there instead makes the message
      const TToken eq = Next();
      if (!IsSymbol(eq, '=')) Fail(eq.Pos, "expected '=' after " + QuotedToken(name.Text) + ", found " + Describe(eq));
    }
    TToken value = Next();
    if ((value.Kind != TTokenKind::String && value.Kind != TTokenKind::Integer && value.Kind != TTokenKind::Ident) ||
        IsReserved(value))
      Fail(value.Pos, "expected a value for " + QuotedToken(name.Text) + ", found " + Describe(value));

    TComponent& comp = *FStack.back().Component;
    const TPropInfo* prop = FindProperty(name.Text);
    if (!prop)
      Fail(name.Pos, std::string(FStack.back().Meta->ClassName()) + " has no property " + QuotedToken(name.Text));
    // Only a failure needs the words, so they are built only then.
    auto where = [&] { return std::string(prop->Name) + " of " + ObjectTitle(comp); };

    bool kindOk = false;
    std::int64_t ordinal = 0;
    switch (prop->Kind) {
      case TTypeKind::tkString:
        kindOk = value.Kind == TTokenKind::String;
        break;
      case TTypeKind::tkInteger:
        kindOk = value.Kind == TTokenKind::Integer;
        ordinal = value.Number;
        break;
      case TTypeKind::tkBoolean:
        if (IsKeyword(value, "True")) ordinal = 1;
        kindOk = IsKeyword(value, "True") || IsKeyword(value, "False");
        break;
    }
    if (!kindOk) {
      const char* wanted = prop->Kind == TTypeKind::tkBoolean   ? "True or False"
                           : prop->Kind == TTypeKind::tkInteger ? "an integer"
                                                                : "a string";
      Fail(value.Pos, where() + " takes " + wanted + ", found " + Describe(value));
    }

    const bool isString = prop->Kind == TTypeKind::tkString;
    if (isString ? !prop->SetStr : !prop->SetOrd) Fail(name.Pos, where() + " is read-only");
    try {
      if (isString)
        prop->SetStr(comp, *value.Value);
      else
        prop->SetOrd(comp, ordinal);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      Fail(name.Pos, "setting " + where() + " failed: " + e.what());
    }
  }

  TFormLexer FLexer;
  TComponent* FOwner;
  std::optional<TToken> FPending;
  std::unique_ptr<TComponent> FRoot;  // destroys everything read if reading fails
  std::vector<TFrame> FStack;
  std::vector<TComponent*> FRead;
};

}  // namespace

AnsiString WriteComponentText(const TComponent& root) {
  struct TFrame {
    TComponent* Component;
    int NextChild;
  };
  std::vector<TFrame> stack;
  struct TClearWriting {
    std::vector<TFrame>& Stack;
    ~TClearWriting() {
      for (TFrame& f : Stack) f.Component->SetState(csWriting, false);
    }
  } clearOnExit{stack};

  std::string out;
  auto open = [&](TComponent& comp) {
    stack.push_back({&comp, 0});
    comp.SetState(csWriting, true);
    AppendHeader(out, comp, stack.size() - 1);
    AppendProperties(out, comp, stack.size());
  };
  open(const_cast<TComponent&>(root));  // writing only flags the component; its values stay
  while (!stack.empty()) {
    TFrame& top = stack.back();
    if (top.NextChild < top.Component->ComponentCount()) {
      open(*top.Component->Components(top.NextChild++));
    } else {
      AppendIndent(out, stack.size() - 1);
      out += "end\n";
      top.Component->SetState(csWriting, false);
      stack.pop_back();
    }
  }
  return AnsiString(std::move(out));
}

TComponent* ReadComponentText(std::string_view text, TComponent* owner) { return TFormReader(text, owner).Read(); }

void WriteComponentFile(const TComponent& root, const AnsiString& path) {
  const AnsiString text = WriteComponentText(root);
  Fileio::WriteWholeFile(path, text.str());
}

TComponent* ReadComponentFile(const AnsiString& path, TComponent* owner) {
  const std::optional<AnsiString> text = Fileio::ReadWholeFile(path);
  if (!text) throw EFOpenError(Fileio::OpenErrorMessage(path, ENOENT));
  try {
    return ReadComponentText(text->str(), owner);
  } catch (const EReadError& e) {
    throw EReadError(path.str() + ": " + e.Message().str());
  }
}

}  // namespace Classes
