#include "engine/codepage/CodePage.h"

#include "SysUtils.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <iconv.h>
#include <utf8proc.h>

namespace Engine::CodePage {

using Engine::Errors::EToolError;

namespace {
// The columns of well-formed UTF-8 text.
std::size_t Utf8Columns(std::string_view utf8) {
  std::size_t columns = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(utf8.size());
  while (left > 0) {
    utf8proc_int32_t cp = 0;
    const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
    if (n <= 0) return columns + 1;  // not UTF-8 after all: one replacement character
    columns += static_cast<std::size_t>(std::max(utf8proc_charwidth(cp), 0));
    p += n;
    left -= n;
  }
  return columns;
}

// Are the well-formed UTF-8 texts `a` and `b` canonically equivalent?
bool SameText(std::string_view a, std::string_view b) {
  const auto nfc = [](std::string_view t) {
    utf8proc_uint8_t* mapped = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(t.data()), static_cast<utf8proc_ssize_t>(t.size()),
                     &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    std::optional<std::string> out;
    if (n >= 0) out.emplace(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n));
    std::free(mapped);
    return out;
  };
  const std::optional<std::string> x = nfc(a);
  return x && x == nfc(b);
}

// Does a combining mark start at byte `at` of the well-formed UTF-8 `t`?
bool CombinesAt(std::string_view t, std::size_t at) {
  utf8proc_int32_t c = 0;
  if (utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(t.data() + at),
                       static_cast<utf8proc_ssize_t>(t.size() - at), &c) <= 0)
    return false;
  return utf8proc_get_property(c)->combining_class != 0;
}

// A character with the combining marks after it, in the well-formed UTF-8 `t`: where the one at
// byte `at` ends, and where the one holding byte `at` starts.
std::size_t ClusterEnd(std::string_view t, std::size_t at) {
  do {
    const std::size_t n = Utf8SequenceAt(t, at);
    at += n == 0 ? 1 : n;
  } while (at < t.size() && CombinesAt(t, at));
  return at;
}

std::size_t ClusterStart(std::string_view t, std::size_t at) {
  for (;;) {
    while (at > 0 && IsUtf8Continuation(t[at])) --at;
    if (at == 0 || !CombinesAt(t, at)) return at;
    --at;
  }
}

// One pass of `cd` over `in`, appended to `out`; see TConverter::Run.
TConverter::TResult Convert(iconv_t cd, bool ignoring, std::string_view in, std::string& out) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // iconv takes a non-const input pointer but does not write through it.
  char* inPtr = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  // A buffer of fixed size, emptied into `out` as it fills, keeps every call linear in its input
  // however often a caller resumes after a failure.
  char buffer[16384];
  TConverter::TResult result;
  for (;;) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const char* before = inPtr;
    const std::size_t rc =
        inLeft == 0 ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft) : iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    const int error = errno;
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (rc != static_cast<std::size_t>(-1) && inLeft == 0) {
      // The input is used up; once the shift state is flushed, we are done.
      char* flushPtr = buffer;
      std::size_t flushLeft = sizeof buffer;
      iconv(cd, nullptr, nullptr, &flushPtr, &flushLeft);
      out.append(buffer, static_cast<std::size_t>(flushPtr - buffer));
      return result;
    }
    if (rc != static_cast<std::size_t>(-1) || error == E2BIG) continue;
    // With a //IGNORE target, glibc skips what it cannot convert and reports EILSEQ only once the
    // input it took is used up: that is no failure of a byte.
    if (error == EILSEQ && ignoring && (inLeft == 0 || inPtr != before)) {
      continue;
    }
    result.Ok = false;
    result.Incomplete = error == EINVAL;
    result.FailOffset = static_cast<std::size_t>(inPtr - in.data());
    return result;
  }
}
}  // namespace

struct TConverter::TImpl {
  iconv_t Cd = reinterpret_cast<iconv_t>(-1);
  bool Ignoring = false;  // the target name asks iconv to drop what it cannot convert
  // From the target back to UTF-8, to find the characters that come back as others; open only
  // when converting from UTF-8 into a code page named without iconv options.
  iconv_t Back = reinterpret_cast<iconv_t>(-1);
};

TConverter::TConverter(const std::string& from, const std::string& to) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Cd = iconv_open(to.c_str(), from.c_str());
  std::string target = to;
  for (char& c : target) c = Sysutils::LowerCaseChar(c);
  FImpl->Ignoring = target.find("//ignore") != std::string::npos || target.find(",ignore") != std::string::npos;
  if (FImpl->Cd == reinterpret_cast<iconv_t>(-1)) {
    const std::string& unknown = IsUtf8Name(from) ? to : from;
    throw EToolError("unknown code page " + Engine::Errors::Quoted(unknown) + ": iconv cannot convert from " +
                         Engine::Errors::Quoted(from) + " to " + Engine::Errors::Quoted(to),
                     Engine::Errors::ExitUsage);
  }
  // Options after "//" ask iconv itself to change or drop characters.
  if (IsUtf8Name(from) && !IsUtf8Name(to) && to.find('/') == std::string::npos) {
    FImpl->Back = iconv_open("UTF-8", to.c_str());
    if (FImpl->Back == reinterpret_cast<iconv_t>(-1)) {
      iconv_close(FImpl->Cd);
      throw EToolError("iconv cannot convert from " + Engine::Errors::Quoted(to) +
                           " back to UTF-8, so no conversion into it can be checked",
                       Engine::Errors::ExitUsage);
    }
  }
}

TConverter::~TConverter() {
  iconv_close(FImpl->Cd);
  if (FImpl->Back != reinterpret_cast<iconv_t>(-1)) iconv_close(FImpl->Back);
}

TConverter::TResult TConverter::Run(std::string_view in, std::string& out) {
  const std::size_t start = out.size();
  TResult result = Convert(FImpl->Cd, FImpl->Ignoring, in, out);
  if (FImpl->Back == reinterpret_cast<iconv_t>(-1)) return result;
  // iconv maps some characters one way only (CP932 encodes U+301C WAVE DASH as the bytes it reads
  // back as U+FF5E): the first character that does not come back is refused as one it lacks. What
  // comes back canonically equivalent is the same text (CP1258 reads e U+0301 back as U+00E9).
  const std::string_view converted = in.substr(0, result.Ok ? in.size() : result.FailOffset);
  std::string back;
  Convert(FImpl->Back, false, std::string_view(out).substr(start), back);
  if (back == converted || SameText(back, converted)) return result;
  std::size_t at = 0;
  while (at < converted.size()) {
    const std::size_t end = ClusterEnd(converted, at);
    const std::string_view cluster = converted.substr(at, end - at);
    std::string bytes, again;
    Convert(FImpl->Cd, false, cluster, bytes);
    Convert(FImpl->Back, false, bytes, again);
    if (!SameText(again, cluster)) break;
    at = end;
  }
  if (at == converted.size()) at = ClusterStart(converted, converted.size() - 1);  // changed only as a whole
  out.resize(start);
  Convert(FImpl->Cd, false, converted.substr(0, at), out);
  return {false, at, false};
}

std::string LanguageOf(const std::string& path) {
  std::string stem = std::filesystem::path(path).stem().string();
  std::size_t letters = 0;
  while (letters < stem.size() && std::isalpha(static_cast<unsigned char>(stem[letters]))) ++letters;
  if (letters < 2 || letters > 3) return {};
  for (std::size_t i = letters; i < stem.size(); ++i) {
    const auto c = static_cast<unsigned char>(stem[i]);
    if (c == '-')
      stem[i] = '_';
    else if (!std::isalnum(c) && c != '_')
      return {};
  }
  return stem;
}

std::string AnsiCodePageOf(const std::string& path) {
  // A language, or a language and its script or region where these decide (Chinese, Serbian).
  struct TRow {
    std::string_view Tag, CodePage;
  };
  static constexpr TRow Rows[] = {
      {"ja", "CP932"},        {"zh_cn", "CP936"},     {"zh_hans", "CP936"},        {"zh_sg", "CP936"},
      {"zh_tw", "CP950"},     {"zh_hk", "CP950"},     {"zh_hant", "CP950"},        {"ko", "CP949"},
      {"th", "CP874"},        {"pl", "WINDOWS-1250"}, {"cs", "WINDOWS-1250"},      {"sk", "WINDOWS-1250"},
      {"hu", "WINDOWS-1250"}, {"sl", "WINDOWS-1250"}, {"hr", "WINDOWS-1250"},      {"ro", "WINDOWS-1250"},
      {"sq", "WINDOWS-1250"}, {"bs", "WINDOWS-1250"}, {"sr_latn", "WINDOWS-1250"}, {"ru", "WINDOWS-1251"},
      {"uk", "WINDOWS-1251"}, {"be", "WINDOWS-1251"}, {"bg", "WINDOWS-1251"},      {"sr", "WINDOWS-1251"},
      {"mk", "WINDOWS-1251"}, {"el", "WINDOWS-1253"}, {"tr", "WINDOWS-1254"},      {"az", "WINDOWS-1254"},
      {"he", "WINDOWS-1255"}, {"ar", "WINDOWS-1256"}, {"fa", "WINDOWS-1256"},      {"ur", "WINDOWS-1256"},
      {"lt", "WINDOWS-1257"}, {"lv", "WINDOWS-1257"}, {"et", "WINDOWS-1257"},      {"vi", "WINDOWS-1258"},
  };
  std::string tag = LanguageOf(path);
  std::transform(tag.begin(), tag.end(), tag.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view language = std::string_view(tag).substr(0, tag.find('_'));
  const std::size_t second = tag.find('_', language.size() + 1);
  // The language with its first subtag, then the language alone.
  for (const std::string_view key : {std::string_view(tag).substr(0, second), language})
    for (const TRow& row : Rows)
      if (row.Tag == key) return std::string(row.CodePage);
  return "windows-1252";
}

bool IsUtf8Name(std::string_view name) noexcept {
  std::string n;
  for (char c : name) {
    if (c == '-' || c == '_') continue;
    n += Sysutils::LowerCaseChar(c);
  }
  return n == "utf8";
}

void RequireFileCodePage(const std::string& name, bool conversionOnly) {
  if (name.find("//") != std::string::npos)
    throw EToolError("code page " + Engine::Errors::Quoted(name) +
                         ": iconv's conversion options (//TRANSLIT, //IGNORE) would change or drop texts without a "
                         "word; give the code page alone",
                     Engine::Errors::ExitUsage);
  if (conversionOnly) return;
  static constexpr std::string_view Syntax =
      "[]=;#\" \t\r\nABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.,:&%()";
  TConverter{name, "UTF-8"};  // an unknown name is reported as such first
  std::string encoded;
  TConverter encode("UTF-8", name);
  if (!encode.Run(Syntax, encoded).Ok || encoded != Syntax)
    throw EToolError("code page " + Engine::Errors::Quoted(name) +
                         " cannot be a translation file's: it does not write ASCII as ASCII, so the component would "
                         "read no section or key of it (UTF-8 or an 8-bit code page can)",
                     Engine::Errors::ExitUsage);
}

TCodePage::TCodePage(const std::string& name)
    : FName(name),
      FIsUtf8(IsUtf8Name(name)),
      FConverter((RequireFileCodePage(name), std::make_unique<TConverter>(name, "UTF-8"))) {
  FSingleByte = !FIsUtf8;
  for (int b = 0; b < 256 && FSingleByte; ++b) {
    const char byte = static_cast<char>(b);
    std::string utf8;
    const TConverter::TResult r = FConverter->Run(std::string_view(&byte, 1), utf8);
    if (r.Ok && !utf8.empty()) {
      FColumns[static_cast<std::size_t>(b)] = static_cast<unsigned char>(Utf8Columns(utf8));
      FTable[static_cast<std::size_t>(b)] = utf8;
    } else if (r.Incomplete || b < 0x80) {
      // A lead byte waiting for more, or ASCII not being itself: not an 8-bit code page.
      FSingleByte = false;
    }
  }
}

TCodePage::~TCodePage() = default;

std::vector<std::size_t> TCodePage::UndefinedBytes(std::string_view text) const {
  std::vector<std::size_t> offsets;
  if (FSingleByte) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (FTable[static_cast<unsigned char>(text[i])].empty()) offsets.push_back(i);
    return offsets;
  }
  if (FIsUtf8) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = Utf8SequenceAt(text, at);
      if (n == 0) offsets.push_back(at);
      at += n == 0 ? 1 : n;
    }
    return offsets;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    std::string ignored;
    const TConverter::TResult r = FConverter->Run(text.substr(at), ignored);
    if (r.Ok) break;
    offsets.push_back(at + r.FailOffset);
    at += r.FailOffset + 1;
  }
  return offsets;
}

std::string TCodePage::ToUtf8(std::string_view text) const {
  static constexpr std::string_view Replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  if (FSingleByte) {
    for (char c : text) {
      const std::string& u = FTable[static_cast<unsigned char>(c)];
      out += u.empty() ? Replacement : std::string_view(u);
    }
    return out;
  }
  if (FIsUtf8) {
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t n = Utf8SequenceAt(text, at);
      out += n == 0 ? Replacement : text.substr(at, n);
      at += n == 0 ? 1 : n;
    }
    return out;
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const TConverter::TResult r = FConverter->Run(text.substr(at), out);
    if (r.Ok) break;
    out += Replacement;
    at += r.FailOffset + 1;
  }
  return out;
}

TCodePage::TCharacter TCodePage::CharacterAt(std::string_view text, std::size_t at) const {
  if (FSingleByte) {
    const auto b = static_cast<unsigned char>(text[at]);
    return {1, FTable[b].empty() ? std::size_t{1} : std::size_t{FColumns[b]}};
  }
  if (FIsUtf8) {
    const std::size_t n = Utf8SequenceAt(text, at);
    return n == 0 ? TCharacter{1, 1} : TCharacter{n, Utf8Columns(text.substr(at, n))};
  }
  // A multi-byte code page (CP932, GB18030, ...): the shortest start that iconv takes whole is
  // one character.
  for (std::size_t n = 1; n <= 4 && at + n <= text.size(); ++n) {
    std::string utf8;
    const TConverter::TResult r = FConverter->Run(text.substr(at, n), utf8);
    if (r.Ok) return {n, Utf8Columns(utf8)};
    if (!r.Incomplete) break;
  }
  return {1, 1};
}

std::size_t TCodePage::Columns(std::string_view text) const {
  std::size_t columns = 0;
  for (std::size_t at = 0; at < text.size();) {
    const TCharacter c = CharacterAt(text, at);
    columns += c.Columns;
    at += c.Length;
  }
  return columns;
}

std::size_t TCodePage::FitColumns(std::string_view text, std::size_t columns) const {
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const TCharacter c = CharacterAt(text, at);
    if (used + c.Columns > columns) break;
    used += c.Columns;
    at += c.Length;
  }
  return at;
}

std::string DescribeCharacter(std::string_view utf8) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  unsigned long cp = b(0);
  std::size_t n = 1;
  if (cp >= 0xF0 && utf8.size() >= 4)
    cp = ((cp & 0x07) << 18) | ((b(1) & 0x3Ful) << 12) | ((b(2) & 0x3Ful) << 6) | (b(3) & 0x3Ful), n = 4;
  else if (cp >= 0xE0 && utf8.size() >= 3)
    cp = ((cp & 0x0F) << 12) | ((b(1) & 0x3Ful) << 6) | (b(2) & 0x3Ful), n = 3;
  else if (cp >= 0xC0 && utf8.size() >= 2)
    cp = ((cp & 0x1F) << 6) | (b(1) & 0x3Ful), n = 2;
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04lX", cp);
  return "\"" + std::string(utf8.substr(0, n)) + "\" (" + hex + ")";
}

}  // namespace Engine::CodePage
