/*
 * Tells whether a translation file's bytes can be read at all, how many catalogue texts they
 * supply, and whether an 8-bit reading of them looks wrong. EightBitWarnings puts a cheap filter
 * before the full check, which it runs against freshly made default texts, and keeps only the two
 * encoding findings of the report.
 */
#include "engine/check/Readable.h"

#include "engine/check/Check.h"

#include "IniLines.h"
#include "LumaroPrintSys3.h"
#include "LumaroPrintSys3Catalogue.h"

#include <memory>

namespace Engine::Readable {

using Lumaroprintsys3::CatalogueEntries;
using Lumaroprintsys3::TCatalogueEntry;

std::vector<System::AnsiString> DefaultTexts() {
  const auto component = std::make_unique<Lumaroprintsys3::TLumaroPrintSys3>(nullptr);
  std::vector<System::AnsiString> texts;
  texts.reserve(Lumaroprintsys3::CatalogueSize);
  // The catalogue names each text by a pointer to member. Pushing in catalogue order puts the
  // entry at position i + 1 at index i, as CheckTranslation expects.
  for (const TCatalogueEntry& e : CatalogueEntries()) texts.push_back(component.get()->*e.Text);
  return texts;
}

std::string UnreadableEncoding(std::string_view content) {
  if (content.starts_with("\xFF\xFE") || content.starts_with("\xFE\xFF"))
    return "the file is UTF-16: convert it first with lumaro-ps3 convert --from UTF-16 --to WINDOWS-1252";
  // Tested after the UTF-16 marks, because UTF-16 text holds a NUL byte for each ASCII character
  // and would otherwise get this vaguer answer.
  if (content.find('\0') != std::string_view::npos) return "not a text file (it holds NUL bytes)";
  if (content.starts_with("\xEF\xBB\xBF"))
    return "the file starts with a UTF-8 byte-order mark, so its section header is not recognised: convert it first "
           "with lumaro-ps3 convert --from UTF-8 --to WINDOWS-1252";
  return {};
}

std::size_t TextsRead(std::string_view content) {
  const Inifiles::TIniLines scan(content);
  std::size_t n = 0;
  for (const TCatalogueEntry& e : CatalogueEntries())
    n += scan.ReadKey(Lumaroprintsys3::IniSection, e.IniKey) ? 1u : 0u;
  return n;
}

namespace {

// Whether check could find `content` to look like UTF-8 or a double-byte code page in the 8-bit
// `cp`: both findings need a well-formed UTF-8 character beyond U+009F somewhere in it, or a byte
// `cp` does not define. Most 8-bit files have neither, and are spared the whole check.
bool MayLookLikeAnotherEncoding(std::string_view content, const Engine::CodePage::TCodePage& cp) {
  if (cp.IsUtf8() || !cp.IsSingleByte()) return false;
  for (std::size_t i = 0; i < content.size();) {
    if (static_cast<unsigned char>(content[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t n = Engine::CodePage::Utf8SequenceAt(content, i);
    // The bytes C3 A9 are enough to return true, while C2 85 is stepped over as a pair.
    if (n > 1 && !(n == 2 && static_cast<unsigned char>(content[i]) == 0xC2 &&
                   static_cast<unsigned char>(content[i + 1]) < 0xA0))
      return true;
    // A byte that starts no well-formed sequence has length 0; the scan must still move on by one.
    i += n == 0 ? 1 : n;
  }
  return !cp.UndefinedBytes(content).empty();
}

}  // namespace

std::vector<std::string> EightBitWarnings(const std::string& path, std::string_view content,
                                          const Engine::CodePage::TCodePage& cp) {
  std::vector<std::string> warnings;
  if (!MayLookLikeAnotherEncoding(content, cp)) return warnings;
  const Engine::Check::TCheckReport report = Engine::Check::CheckTranslation(path, content, cp, DefaultTexts());
  for (const Engine::Check::TFinding& f : report.Findings) {
    // FormatFinding closes its text with a line end, which the substr calls below cut off before a
    // remedy is added.
    const std::string line = Engine::Check::FormatFinding(report.Path, f);
    if (f.Kind == "utf8")
      warnings.push_back(line.substr(0, line.size() - 1) +
                         " (or, if the file is meant to be UTF-8, give --codepage UTF-8)");
    else if (f.Kind == "double-byte")
      warnings.push_back(line.substr(0, line.size() - 1));
  }
  return warnings;
}

}  // namespace Engine::Readable
