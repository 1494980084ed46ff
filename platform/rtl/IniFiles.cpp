#include "IniFiles.h"

#include "FileIO.h"
#include "ini/Document.h"

#include <optional>
#include <string>

namespace Inifiles {

using Detail::TDocument;

std::string DecodeValue(std::string_view stored) { return Detail::DecodeStoredValue(stored); }

TMemIniFile::TMemIniFile(const AnsiString& fileName) : FFileName(fileName) {
  std::optional<AnsiString> bytes;
  if (!fileName.IsEmpty()) bytes = Fileio::ReadFileIfPresent(fileName);
  // With no file or an empty path the document is parsed from an empty string, so FDocument is set
  // either way.
  FDocument = std::make_unique<TDocument>(bytes ? std::move(bytes->str()) : std::string());
}

// Defaulted here because unique_ptr can delete only a complete TDocument, which the header merely
// declares.
TMemIniFile::~TMemIniFile() = default;
TMemIniFile::TMemIniFile(TMemIniFile&&) noexcept = default;
TMemIniFile& TMemIniFile::operator=(TMemIniFile&&) noexcept = default;

AnsiString TMemIniFile::ReadString(std::string_view section, std::string_view key,
                                   const AnsiString& defaultValue) const {
  const std::optional<std::string_view> raw = FDocument->FindValue(section, key);
  if (!raw) return defaultValue;
  return Detail::IsQuoted(*raw) ? AnsiString(Detail::DecodeStoredValue(*raw))
                                : AnsiString(*raw);  // one copy of a plain value
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FDocument->HasSection(section); }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FDocument->FindValue(section, key).has_value();
}

void TMemIniFile::ReadSections(Classes::TStringList& names) const { FDocument->SectionNames(names); }

void TMemIniFile::ReadSection(std::string_view section, Classes::TStringList& keys) const {
  FDocument->KeyNames(section, keys);
}

void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  FDocument->Write(section, key, value);
}

void TMemIniFile::UpdateFile() const {
  if (FFileName.IsEmpty())
    throw Classes::EFCreateError(
        "Cannot write the INI document: it is bound to no file (it was created with an empty path)");
  const Detail::TDocument::TRendered rendered = FDocument->Render();
  Fileio::WriteWholeFile(FFileName, rendered.Pieces);
}

void TMemIniFile::SetStrings(const Classes::TStringList& list) {
  // The new document is built before the old one is released, so an exception while building it
  // leaves the old one in place.
  FDocument = std::make_unique<TDocument>(std::move(list.Text().str()));
}

void TMemIniFile::GetStrings(Classes::TStringList& list) const {
  list.Clear();
  list.Reserve(FDocument->LineCount());
  FDocument->ForEachLine([&](std::string_view text) { list.Add(AnsiString(text)); });
}

}  // namespace Inifiles
