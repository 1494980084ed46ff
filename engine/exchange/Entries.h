// The texts of a translation file as translation tools exchange them: one entry per INI key with
// the library's English text, the translation and its state. PO and XLIFF files are read into and
// written from this form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Engine::Exchange {

struct TEntry {
  std::string Key;     // the INI key (PO msgctxt, XLIFF resname); empty when the entry names none
  std::string Source;  // the library's English text, UTF-8
  std::string Target;  // the translation, UTF-8; empty: untranslated
  bool Fuzzy = false;  // needs review before it is used
  bool Obsolete = false;
  bool PascalFormat = false;   // holds Format placeholders
  bool Plural = false;         // a PO entry with msgid_plural, which no catalogue text is
  std::string ForeignKey;      // "[section]key" naming a key of another section (Key then empty)
  std::string PreviousSource;  // the English text the translation was made for, when it changed
  std::string Note;            // for the translator: the catalogue area and property
  std::string Comments;        // the translator's own comments, kept as they are (from PO: a line end each)
  std::size_t Line = 0;        // where the entry starts in the file read; 0 when unknown
};

// An entry of a key seen before in the same file.
struct TDuplicate {
  std::string Key;
  std::size_t Line = 0;
  std::size_t FirstLine = 0;
};

struct TExchangeFile {
  std::string Language;  // e.g. "de", "pt_BR"; empty when unknown
  std::string CodePage;  // of the INI file the texts come from or go to; empty when unknown
  // Kept from an earlier file when it is merged, else empty.
  std::string LastTranslator;
  std::string LanguageTeam;
  std::string RevisionDate;
  // PO only: the header entry's translator comments and the fields this tool does not set
  // ("Plural-Forms: ...", "X-Poedit-...: ..."), in their order.
  std::string HeaderComments;
  std::vector<std::string> OtherHeaderFields;
  std::vector<TEntry> Entries;
  std::vector<TDuplicate> Duplicates;  // the later entries of a key, not in Entries
};

}  // namespace Engine::Exchange
