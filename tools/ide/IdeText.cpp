#include "IdeText.h"

#include "Streaming.h"
#include "SysUtils.h"

#include <langinfo.h>

#include <charconv>
#include <clocale>
#include <string>

namespace Lumaroide {

namespace {
bool IsControl(unsigned char c) noexcept { return c < 32 || c == 127; }
}  // namespace

TTextConverter::TTextConverter(const std::string& hostCodePage, const std::string& terminalCharset)
    : FHostName(hostCodePage),
      FTerminalName(terminalCharset),
      FHost(hostCodePage),
      FToTerminal(hostCodePage, terminalCharset),
      FToHost(terminalCharset, hostCodePage) {}

std::string TTextConverter::ToTerminal(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Ps3codepage::TConverter::TResult r = FToTerminal.Run(text, out);
    if (r.Ok) break;
    out += '?';
    text.remove_prefix(r.FailOffset + 1);
  }
  return out;
}

std::string TTextConverter::Quote(std::string_view text) {
  std::string out;
  Classes::TFormStringParts parts(out);
  std::size_t at = 0;
  while (at < text.size()) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (IsControl(c)) {
      parts.Code(c);
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !IsControl(static_cast<unsigned char>(text[end]))) ++end;
    std::string_view run = text.substr(at, end - at);
    while (!run.empty()) {
      std::string shown;
      const Ps3codepage::TConverter::TResult r = FToTerminal.Run(run, shown);
      parts.Run(shown);
      if (r.Ok) break;
      parts.Code(static_cast<unsigned char>(run[r.FailOffset]));
      run.remove_prefix(r.FailOffset + 1);
    }
    at = end;
  }
  parts.Close();
  return out;
}

std::string TTextConverter::ToHost(std::string_view typed) {
  std::string out;
  const Ps3codepage::TConverter::TResult r = FToHost.Run(typed, out);
  if (r.Ok) return out;
  const std::string_view rest = typed.substr(r.FailOffset);
  // What failed, as typed: one character of a UTF-8 terminal, else one byte.
  const std::size_t length = Ps3codepage::IsUtf8Name(FTerminalName) ? Ps3codepage::Utf8SequenceAt(rest, 0) : 1;
  const std::string shown(rest.substr(0, length == 0 ? 1 : length));
  if (r.Incomplete)
    throw Sysutils::Exception("the text ends inside a character of " + FTerminalName + ": \"" + std::string(typed) +
                              "\"");
  throw Sysutils::Exception("\"" + shown + "\" in \"" + std::string(typed) + "\" is no character of " + FHostName +
                            " (or no " + FTerminalName + " text)");
}

std::string TTextConverter::Unquote(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\'') {
      ++i;
      std::string typed;
      for (;;) {
        if (i >= text.size()) throw Sysutils::Exception("unterminated quoted text");
        if (text[i] == '\'') {
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            typed += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        typed += text[i++];
      }
      out += ToHost(typed);
    } else if (text[i] == '#') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      int code = -1;
      if (end == i + 1 || std::from_chars(text.data() + i + 1, text.data() + end, code).ec != std::errc{} || code > 255)
        throw Sysutils::Exception("bad character code in " + std::string(text));
      out += static_cast<char>(code);
      i = end;
    } else {
      throw Sysutils::Exception(std::string("unexpected character '") + text[i] + "' in quoted text");
    }
  }
  return out;
}

std::string TerminalCharset() {
  std::setlocale(LC_CTYPE, "");
  const char* name = nl_langinfo(CODESET);
  return name && *name ? name : "ANSI_X3.4-1968";
}

}  // namespace Lumaroide
