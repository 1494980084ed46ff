// gettext PO files through GNU gettext's libgettextpo: the library parses and prints them, with
// their escapes, flags, previous msgids and obsolete entries.
#pragma once

#include "Ps3Entries.h"

#include <string>
#include <string_view>

namespace Ps3po {

// The entries of the PO file `bytes` in file order (the header entry left out), converted from
// the header's charset to UTF-8; `path` names the file in messages. Entries of a key seen before
// are listed in Duplicates, the first one staying in Entries. Throws Ps3errors::EToolError (exit 2)
// for a syntax error ("cannot read PO file "P": line N: ..."), an unknown charset, or text that is
// not valid in the charset.
Ps3exchange::TExchangeFile ReadPo(std::string_view bytes, const std::string& path);

// The PO file of `file`: a complete header (Project-Id-Version, dates, Language, charset UTF-8,
// the INI code page in X-Lumaro-Codepage), then the entries in order, obsolete ones as "#~".
// The dates are now in UTC, or SOURCE_DATE_EPOCH when it is set.
std::string WritePo(const Ps3exchange::TExchangeFile& file);

// "YYYY-MM-DD HH:MM+0000" of now, or of SOURCE_DATE_EPOCH when it is set.
std::string PoDate();

// The header field that names the INI file's code page.
inline constexpr const char* CodePageField = "X-Lumaro-Codepage";

}  // namespace Ps3po
