// Whether, and how well, the component reads a translation file: the questions every command asks
// of a file before it shows, converts or writes its texts.
#pragma once

#include "engine/codepage/CodePage.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "System.h"

namespace Engine::Readable {

// The texts of a new component, in catalogue order.
std::vector<System::AnsiString> DefaultTexts();

// Why the component would read nothing of a translation file holding `content` (UTF-16, NUL
// bytes, a byte-order mark), as one clause with the remedy; empty when it reads it.
std::string UnreadableEncoding(std::string_view content);

// The number of catalogue texts the component reads from `content`.
std::size_t TextsRead(std::string_view content);

// The warnings, one line each without a line end, for `content`'s texts that look like UTF-8 or a
// double-byte code page while `cp` is an 8-bit code page (the dialogs would show them garbled), as
// check reports them, with the remedy. None when `cp` is UTF-8.
std::vector<std::string> EightBitWarnings(const std::string& path, std::string_view content,
                                          const Engine::CodePage::TCodePage& cp);

}  // namespace Engine::Readable
