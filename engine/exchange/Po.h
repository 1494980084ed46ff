// gettext PO files through GNU gettext's libgettextpo: the library parses and prints them, with
// their escapes, flags, previous msgids and obsolete entries.
#pragma once

#include "engine/exchange/Entries.h"

#include <string>
#include <string_view>

namespace Engine::Po {

// The entries of the PO file `bytes` in file order (the header entry left out, its comments and
// the fields WritePo does not set kept in HeaderComments and OtherHeaderFields), converted from the
// charset its Content-Type field names (none: UTF-8) to UTF-8; a UTF-8 byte-order mark is passed
// over. `path` names the file in messages. An entry's key is its msgctxt, else each
// "[section]key" reference (translate-toolkit's ini2po form; a context of that form too): one of
// another section is left in ForeignKey. Entries of a key seen before are listed in Duplicates,
// the first one staying in Entries; an obsolete entry never hides a live one of its key. Throws
// Engine::Errors::EToolError (exit 2) for a syntax error ("cannot read PO file "P": line N: ..."), an
// unknown charset, text that is not valid in the charset, a NUL in a text, or a byte-order mark
// with another charset declared.
Engine::Exchange::TExchangeFile ReadPo(std::string_view bytes, const std::string& path);

// The PO file of `file`: a complete header (Project-Id-Version, dates, Language, charset UTF-8,
// the INI code page in X-Lumaro-Codepage, then OtherHeaderFields; HeaderComments above it), then
// the entries in order, obsolete ones as "#~".
// The dates are now in UTC, or SOURCE_DATE_EPOCH when it is set.
std::string WritePo(const Engine::Exchange::TExchangeFile& file);

// "YYYY-MM-DD HH:MM+0000" of now, or of SOURCE_DATE_EPOCH when it is set.
std::string PoDate();

// The header field that names the INI file's code page.
inline constexpr const char* CodePageField = "X-Lumaro-Codepage";

}  // namespace Engine::Po
