/*
 * Converts texts between the host's code page and the terminal's character set, and writes and
 * reads the quoted form of property values. On the way out, ToTerminal and Quote replace or encode
 * what the terminal lacks; on the way in, ToHost and Unquote throw instead of altering what was
 * typed. Escape does no conversion and only makes a line fit to show.
 */
#include "IdeText.h"

#include "Streaming.h"
#include "SysUtils.h"
#include "engine/support/Errors.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <string>

namespace Lumaroide {

namespace {
// Takes an unsigned char because bytes past 127 would be negative in a signed char and pass for
// control characters.
bool IsControl(unsigned char c) noexcept { return c < 32 || c == 127; }
}  // namespace

// FFromTerminal converts to UTF-8, which has every character, so its failure points to the input
// bytes and not to the target.
TTextConverter::TTextConverter(const std::string& hostCodePage, const std::string& terminalCharset)
    : FHostName(hostCodePage),
      FTerminalName(terminalCharset),
      FHost(hostCodePage),
      FToTerminal(hostCodePage, terminalCharset),
      FToHost(terminalCharset, hostCodePage),
      FFromTerminal(terminalCharset, "UTF-8") {}

std::string TTextConverter::ToTerminal(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const Engine::CodePage::TConverter::TResult r = FToTerminal.Run(text, out);
    if (r.Ok) break;
    // One bad byte becomes one '?' and conversion resumes behind it, so each round shortens the
    // text and the loop ends.
    out += '?';
    text.remove_prefix(r.FailOffset + 1);
  }
  return out;
}

// The bytes of a, 13 and b come out as 'a'#13'b'.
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
      const Engine::CodePage::TConverter::TResult r = FToTerminal.Run(run, shown);
      // Whatever converted before the failing byte is written even when Run failed; the byte
      // itself follows as a code with its host value, which Unquote restores.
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
  const Engine::CodePage::TConverter::TResult r = FToHost.Run(typed, out);
  if (r.Ok) return out;
  using Engine::Errors::Quoted;
  const std::string_view rest = typed.substr(r.FailOffset);
  const bool utf8 = Engine::CodePage::IsUtf8Name(FTerminalName);
  if (!utf8 && static_cast<unsigned char>(rest[0]) >= 0x80) {
    // Bytes the terminal's own character set does not read: most likely UTF-8 typed in a terminal
    // whose locale says otherwise (the C locale's ASCII).
    std::string ignored;
    // Up to four bytes are tried for a multi-byte character, then the first alone in case only its
    // successors are bad. The locale is blamed only when both fail.
    if (!FFromTerminal.Run(rest.substr(0, std::min<std::size_t>(rest.size(), 4)), ignored).Ok &&
        !FFromTerminal.Run(rest.substr(0, 1), ignored).Ok)
      throw Sysutils::Exception("cannot read " + Quoted(typed) +
                                ": the terminal's locale is not UTF-8; start lumaro-ide in a UTF-8 locale, e.g. "
                                "LANG=C.UTF-8 lumaro-ide (LC_ALL=C.UTF-8 where LC_ALL is set)");
  }
  if (r.Incomplete) throw Sysutils::Exception("the text ends inside a character: " + Quoted(typed));
  // What failed, as typed: one character of a UTF-8 terminal, else one byte.
  const std::size_t length = utf8 ? Engine::CodePage::Utf8SequenceAt(rest, 0) : 1;
  // A length of 0 is raised to 1, so the message shows at least one byte.
  const std::string shown(rest.substr(0, length == 0 ? 1 : length));
  throw Sysutils::Exception(Quoted(shown) + " in " + Quoted(typed) + " is no character of " + FHostName);
}

std::string TTextConverter::Escape(std::string_view text) const {
  const std::string shown = Engine::Errors::Shown(text);
  if (Engine::CodePage::IsUtf8Name(FTerminalName)) return shown;
  // Each byte past ASCII gets its own escape, so a two-byte character becomes two.
  std::string out;
  for (const char c : shown)
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      out += "\\x" + Engine::Errors::ByteText(static_cast<unsigned char>(c)).substr(2);
  return out;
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
          // A doubled quote stands for one: 'it''s' reads as it's.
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
      // The run is converted as a whole, which keeps multi-byte characters together.
      out += ToHost(typed);
    } else if (text[i] == '#') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      int code = -1;
      // At least one digit is needed and 255 is the limit: #255 is a byte, #256 and a bare # are
      // refused.
      if (end == i + 1 || std::from_chars(text.data() + i + 1, text.data() + end, code).ec != std::errc{} || code > 255)
        throw Sysutils::Exception("bad character code in " + Engine::Errors::Quoted(text));
      out += static_cast<char>(code);
      i = end;
    } else {
      throw Sysutils::Exception("unexpected character " + Engine::Errors::Quoted(text.substr(i, 1)) +
                                " in quoted text " + Engine::Errors::Quoted(text));
    }
  }
  return out;
}

std::string TerminalCharset() {
  // Without this call the program stays in the C locale and nl_langinfo ignores the environment.
  std::setlocale(LC_CTYPE, "");
  const char* name = nl_langinfo(CODESET);
  return name && *name ? name : "ANSI_X3.4-1968";
}

}  // namespace Lumaroide
