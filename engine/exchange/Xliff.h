// XLIFF 1.2 files through libxml2: one trans-unit per text, its resname the INI key, its target's
// state the entry's status.
#pragma once

#include "engine/exchange/Entries.h"

#include <string>
#include <string_view>

namespace Engine::Xliff {

// The trans-units of the XLIFF file `bytes`, wherever they stand under its <file> elements, in
// document order; `path` names the file in messages. A unit's key is its resname, else its id; a
// unit without <target> or with an empty one is untranslated; one with approved="no" or a target
// state of "new" or "needs-*" (needs-translation, needs-review-translation, ...) is fuzzy, its
// target kept as the draft. Notes from="developer" are the entry's Note, other notes its Comments.
// XLIFF 2.0 (and 2.1) is read too: a unit's key is its name, else its id, its texts its segments'
// in order, and a segment of state "initial" (or none) makes it fuzzy; "translated", "reviewed"
// and "final" are translated. A file in UTF-16 or UTF-32 (see WideEncoding) is read as such.
// Later units of a key are listed in Duplicates. Throws
// Engine::Errors::EToolError (exit 2) for what is no well-formed XLIFF, another version, and for a
// document type declaration (its entities are not expanded for anyone).
Engine::Exchange::TExchangeFile ReadXliff(std::string_view bytes, const std::string& path);

// The iconv name of the UTF-16 or UTF-32 form `bytes` are in, told by a byte-order mark (its length
// then in `bomLength`) or by the zero bytes of a first ASCII character; nullptr for any other.
const char* WideEncoding(std::string_view bytes, std::size_t* bomLength = nullptr);

// The XLIFF 1.2 document of `file` (UTF-8): one <file> with source language "en", the target
// language and the INI code page (attribute lumaro:codepage), and a trans-unit per entry with
// resname = id = key, <source>, the notes (Note from="developer", Comments from="translator") and,
// when translated, <target>: approved="yes" and state="translated", or for a fuzzy entry
// approved="no" and state="needs-review-translation". Obsolete entries are left out. Throws
// Engine::Errors::EToolError (exit 1) for a text holding a control character XML cannot hold.
std::string WriteXliff(const Engine::Exchange::TExchangeFile& file, const std::string& original);

// The namespace of the extension attributes.
inline constexpr const char* LumaroNamespace = "urn:lumaro:printsys3";

}  // namespace Engine::Xliff
