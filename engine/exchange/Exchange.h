// Translation files exchanged with translators' tools: the entries of a translation file for PO or
// XLIFF, key-based merging of an earlier PO or XLIFF file, and the import of one into a document.
#pragma once

#include "engine/check/Check.h"
#include "engine/exchange/Entries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Exchange {

enum class TFormat { Po, Xliff };

// The entries of the translation file `content` (read from `path`, texts in `codePage`), one per
// catalogue text in catalogue order: key, the library's English text and the file's text, both in
// UTF-8, the area and property as note, the format flag where the English has placeholders. A key
// the file lacks, holds empty or holds as the library's own text is untranslated.
// With `previous` (an earlier PO or XLIFF file of the same texts) the translations and comments
// are its own where it has them; an entry whose English changed since becomes fuzzy with the old
// English as PreviousSource; its keys the catalogue no longer holds follow as obsolete entries.
// No entry ever takes the translation of another key. Throws Engine::Errors::EToolError (exit 1) for a
// byte the code page does not define or a NUL byte, naming line and key.
TExchangeFile ExportEntries(const std::string& path, std::string_view content,
                            const Engine::CodePage::TCodePage& codePage, const TExchangeFile* previous);

// ExportEntries, but with `requireSection` a file without the component's section is refused first
// (EToolError exit 1): the component would read no text of it.
TExchangeFile ExportFile(const std::string& path, std::string_view content, const Engine::CodePage::TCodePage& codePage,
                         const TExchangeFile* previous, bool requireSection);

// What an export merged with `previous` takes over from it: translator, team, the header's
// comments and the fields export does not write, and the revision date when no translation or
// state changed.
void KeepHeader(TExchangeFile& out, const TExchangeFile& previous);

// `file` as PO or XLIFF text; XLIFF names the file name of `iniPath` as its original.
std::string WriteExchange(const TExchangeFile& file, TFormat format, const std::string& iniPath);

// The entries of a PO or XLIFF file, told apart by content (an XML document is XLIFF).
TExchangeFile ReadExchange(std::string_view bytes, const std::string& path);

struct TImportResult {
  std::size_t Written = 0;                        // translations set in the document
  std::size_t Untranslated = 0;                   // no translation: left out, or the library's text
  std::size_t Fuzzy = 0;                          // left out: fuzzy (without useFuzzy)
  std::vector<Engine::Check::TFinding> Findings;  // lines of the PO or XLIFF file
};

// What an untranslated entry (empty msgstr, no XLIFF target) does to the file imported into.
enum class TUntranslated {
  LeaveAlone,   // an existing file: its value, or its lack of one, stays as it is
  LibraryText,  // a new file: the library's text, as `update` writes a missing key
};

// Sets the translation of every catalogue key in `in` into `document` (section
// Lumaroprintsys3::IniSection) in catalogue order, encoded in `codePage`, through the document's
// WriteString, so values are quoted exactly as the component saves them. Untranslated entries do
// as `untranslated` says; obsolete and (without `useFuzzy`) fuzzy entries are left out; so is an
// entry whose placeholders differ from the library's text (Format would fail on it). Unknown keys,
// duplicates, placeholder and accelerator differences become findings as `check` reports them (the
// first Engine::Check::MaxSuggestions unknown keys with the nearest catalogue key). Before anything is
// set, a text that is no valid UTF-8 or holds a character the code page lacks throws
// Engine::Errors::EToolError (exit 1) naming `path`, line, key and character.
TImportResult ImportEntries(const TExchangeFile& in, const std::string& path, const std::string& codePage,
                            bool useFuzzy, Inifiles::TMemIniFile& document,
                            TUntranslated untranslated = TUntranslated::LeaveAlone);

}  // namespace Engine::Exchange
