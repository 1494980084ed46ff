// Texts between the terminal and the host: the host keeps them in its code page (windows-1252 for
// Western languages), the terminal shows and types them in its own character set (the locale's).
#pragma once

#include "engine/codepage/CodePage.h"

#include <string>
#include <string_view>

namespace Lumaroide {

class TTextConverter {
 public:
  // Throws Sysutils::Exception when iconv knows either name not.
  TTextConverter(const std::string& hostCodePage, const std::string& terminalCharset);

  const std::string& HostCodePage() const noexcept { return FHostName; }
  // The host code page, which measures the host's texts in terminal columns.
  const Engine::CodePage::TCodePage& Host() const noexcept { return FHost; }

  // `text` for the terminal; a character the terminal lacks, or a byte that is no character of
  // the host code page, shows as '?'.
  std::string ToTerminal(std::string_view text);
  // A property value as form text, for the terminal: runs of characters in quotes ('' for a
  // quote), control characters and the bytes ToTerminal would show as '?' as #nnn.
  std::string Quote(std::string_view text);
  // `typed` in the host code page. Throws Sysutils::Exception naming the first character the host
  // code page lacks, or the first bytes that are no character of the terminal's set.
  std::string ToHost(std::string_view typed);
  // `text` (a typed line, a message naming one) fit for one line of the terminal: control
  // characters and bytes of no character escaped (\x1B), and on a terminal that is not UTF-8
  // every byte past ASCII too, so that no half character reaches it.
  std::string Escape(std::string_view text) const;
  // The inverse of Quote: quoted runs (typed, so converted with ToHost) and #nnn (host bytes).
  // Throws Sysutils::Exception for malformed text.
  std::string Unquote(std::string_view text);

 private:
  std::string FHostName;
  std::string FTerminalName;
  Engine::CodePage::TCodePage FHost;
  Engine::CodePage::TConverter FToTerminal;
  Engine::CodePage::TConverter FToHost;
  Engine::CodePage::TConverter FFromTerminal;  // tells bytes the terminal cannot have sent
};

// The character set of the terminal as the locale (LC_ALL, LC_CTYPE, LANG) names it.
std::string TerminalCharset();

}  // namespace Lumaroide
