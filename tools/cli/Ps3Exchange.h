// Translation files exchanged with translators' tools: `export` to PO or XLIFF, `import` back,
// key-based merging of an earlier PO file, and pre-translation from a related language's file.
#pragma once

#include "Ps3Check.h"
#include "Ps3Entries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Ps3exchange {

enum class TFormat { Po, Xliff };

// The entries of the translation file `content` (read from `path`, texts in `codePage`), one per
// catalogue text in catalogue order: key, the library's English text and the file's text, both in
// UTF-8, the area and property as note, the format flag where the English has placeholders. A key
// the file lacks, holds empty or holds as the library's own text is untranslated.
// With `previous` (an earlier PO or XLIFF file of the same texts) the translations and comments
// are its own where it has them; an entry whose English changed since becomes fuzzy with the old
// English as PreviousSource; its keys the catalogue no longer holds follow as obsolete entries.
// No entry ever takes the translation of another key. Throws Ps3errors::EToolError (exit 1) for a
// byte the code page does not define or a NUL byte, naming line and key.
TExchangeFile ExportEntries(const std::string& path, std::string_view content, const Ps3codepage::TCodePage& codePage,
                            const TExchangeFile* previous);

// The entries of a PO or XLIFF file, told apart by content (an XML document is XLIFF).
TExchangeFile ReadExchange(std::string_view bytes, const std::string& path);

struct TImportResult {
  std::size_t Written = 0;                   // translations set in the document
  std::size_t Untranslated = 0;              // no translation: left out, or the library's text
  std::size_t Fuzzy = 0;                     // left out: fuzzy (without useFuzzy)
  std::vector<Ps3check::TFinding> Findings;  // lines of the PO or XLIFF file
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
// first Ps3check::MaxSuggestions unknown keys with the nearest catalogue key). Before anything is
// set, a text that is no valid UTF-8 or holds a character the code page lacks throws
// Ps3errors::EToolError (exit 1) naming `path`, line, key and character.
TImportResult ImportEntries(const TExchangeFile& in, const std::string& path, const std::string& codePage,
                            bool useFuzzy, Inifiles::TMemIniFile& document,
                            TUntranslated untranslated = TUntranslated::LeaveAlone);

// The commands. Each returns its exit status and lets EToolError through for main to print.
struct TExportArgs {
  std::string Input;      // the INI file
  bool Template = false;  // no INI file: every entry untranslated (a POT file)
  std::optional<std::string> Output;
  bool Force = false;
  TFormat Format = TFormat::Po;
  std::string CodePage = "windows-1252";
  std::optional<std::string> Language;  // default: the earlier file's, else the INI file's name
  std::optional<std::string> Merge;     // an earlier PO or XLIFF file
};
int Export(const TExportArgs& args);

// Import: an existing Output is read once and updated in place (no --force needed; never the
// Input itself); it must be in the code page written (else EToolError exit 1, nothing written), and
// a Language other than its name's is warned about. Untranslated entries leave an existing file's
// values alone and give a new file the library's texts.
struct TImportArgs {
  std::string Input;                  // the PO or XLIFF file
  std::optional<std::string> Output;  // the INI file to write or update; none or "-": standard output
  std::optional<std::string>
      CodePage;  // default: the file's X-Lumaro-Codepage, else Ps3codepage::AnsiCodePageOf(Output)
  bool UseFuzzy = false;
};
int Import(const TImportArgs& args);

struct TPretranslateArgs {
  std::string From;    // the related language's INI file
  std::string Target;  // the INI file to fill; it need not exist
  std::optional<std::string> Output;
  bool Force = false;
  TFormat Format = TFormat::Po;
  std::string CodePage = "windows-1252";
  std::optional<std::string> Language;
};
int Pretranslate(const TPretranslateArgs& args);

}  // namespace Ps3exchange
