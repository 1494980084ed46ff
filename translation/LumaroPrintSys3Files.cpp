// Translation-file operations of TLumaroPrintSys3: the walks between the texts and an INI
// document, and the four operations that provide the document.
#include "LumaroPrintSys3.h"

#include "FileIO.h"
#include "IniFiles.h"
#include "LumaroPrintSys3Catalogue.h"
#include "StringList.h"

#include <memory>
#include <string>
#include <string_view>

namespace Lumaroprintsys3 {

namespace {
// Owns an operation's document and keeps FIniFile pointing at it for exactly as long, so the
// field refers to nothing again however the operation ends.
class TDocumentScope {
 public:
  TDocumentScope(Inifiles::TMemIniFile*& field, const AnsiString& fileName)
      : FField(field), FDocument(std::make_unique<Inifiles::TMemIniFile>(fileName)) {
    FField = FDocument.get();
  }
  ~TDocumentScope() { FField = nullptr; }
  TDocumentScope(const TDocumentScope&) = delete;
  TDocumentScope& operator=(const TDocumentScope&) = delete;

 private:
  Inifiles::TMemIniFile*& FField;
  std::unique_ptr<Inifiles::TMemIniFile> FDocument;
};

void NeedDocument(const Inifiles::TMemIniFile* document, const char* walk) {
  if (!document)
    throw Sysutils::Exception(std::string(walk) +
                              " has no document: only LoadFromFile, LoadFromString, SaveToFile and SaveToString "
                              "provide one while they run");
}
}  // namespace

void TLumaroPrintSys3::LoadFromFile(const AnsiString& path) {
  TDocumentScope document(FIniFile, path);
  Read_IniFile(path);
}

void TLumaroPrintSys3::LoadFromString(const AnsiString& content) {
  auto list = std::make_unique<Classes::TStringList>();
  TDocumentScope document(FIniFile, "");
  list->SetText(content);
  FIniFile->SetStrings(*list);
  Read_IniFile("");
  list.reset();
}

void TLumaroPrintSys3::SaveToFile(const AnsiString& path) {
  // From the read to the replacement, so that a save running beside this one is merged, not lost.
  const Fileio::TSaveLock lock(path);
  TDocumentScope document(FIniFile, path);
  Write_IniFile(path);
  FIniFile->UpdateFile();
}

AnsiString TLumaroPrintSys3::SaveToString() {
  auto list = std::make_unique<Classes::TStringList>();
  TDocumentScope document(FIniFile, "");
  Write_IniFile("");
  FIniFile->GetStrings(*list);
  AnsiString result = list->Text();
  list.reset();
  return result;
}

void TLumaroPrintSys3::Read_IniFile(const AnsiString&) {
  NeedDocument(FIniFile, "Read_IniFile");
  const std::string_view section = IniSection;
  for (const TCatalogueEntry& e : CatalogueEntries())
    this->*e.Text = FIniFile->ReadString(section, e.IniKey, this->*e.Text);
}

void TLumaroPrintSys3::Write_IniFile(const AnsiString&) {
  NeedDocument(FIniFile, "Write_IniFile");
  const std::string_view section = IniSection;
  for (const TCatalogueEntry& e : CatalogueEntries()) FIniFile->WriteString(section, e.IniKey, this->*e.Text);
}

}  // namespace Lumaroprintsys3
