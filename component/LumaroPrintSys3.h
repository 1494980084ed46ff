// Unit LumaroPrintSys3: the localizer component of the printing library's texts.
//
// A TLumaroPrintSys3 holds its own copy of the 1096 texts listed in LumaroPrintSys3Catalogue.def,
// one public AnsiString per text, named as its published property and declared in catalogue order.
// A new component reads every text from the printing library; Connect hands all of them back, so
// every dialog the library opens afterwards shows them. Assigning a text is plain storage: the
// library sees it at the next Connect.
//
// Failures of the platform (resource strings, cxLibrary, the INI document, the file system) reach
// the caller unchanged; nothing is rolled back: texts already set or applied stay so.
#pragma once

#include "Classes.h"

namespace Inifiles {
class TMemIniFile;
}

namespace Lumaroprintsys3 {

using System::AnsiString;

// The section of a translation file that holds the texts.
inline constexpr const char* IniSection = "ExpPrintingSystem3";

class TLumaroPrintSys3 : public Classes::TComponent {
 public:
  // Reads all 1096 texts with LoadResString in catalogue order, then sets Version to "3.0";
  // applies nothing. If a read throws, the partly built component leaves its owner and is gone.
  explicit TLumaroPrintSys3(Classes::TComponent* owner);
  // Leaves the owner first, then clears LumaroPrintSystem3 if it refers to this component.
  // The texts last applied to the printing library stay in force.
  ~TLumaroPrintSys3() override;

  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }

  // Base Loaded, then Connect if Connected is true.
  void Loaded() override;

  // Applies all 1096 texts in catalogue order with cxSetResourceString, whatever Connected says;
  // does nothing at all on the component LumaroPrintSystem3 refers to. A failure at entry k leaves
  // entries 1..k-1 applied.
  void Connect();

  bool Connected() const noexcept { return FConnected; }
  // Stores the value; true also calls Connect, every time.
  void SetConnected(bool value);

  // Always "3.0".
  const AnsiString& Version() const noexcept { return FVersion; }
  // Ignores the value.
  void SetVersion(const AnsiString& value);

  // Translation files. Each text whose key the section "ExpPrintingSystem3" holds takes that key's
  // value; the others keep theirs. Loading never connects. A path that names no file (nothing
  // there, a folder, a path through a file, a name too long) reads as an empty document and
  // changes nothing; an existing file that cannot be read raises Classes::EFOpenError before any
  // text changes; so does anything there that is no regular file (a device, a FIFO), before a
  // byte of it is read.
  void LoadFromFile(const AnsiString& path);
  void LoadFromString(const AnsiString& content);
  // Writes all 1096 texts into the file, keeping everything else it holds. An existing file that
  // cannot be read raises Classes::EFOpenError first (merging into it would lose its content);
  // every failure to write raises Classes::EFCreateError naming the path, the OS reason and what
  // the file then holds. Only what writing the file in place would be allowed is done: a file
  // the caller may not write is refused before anything is created. The save takes one of three
  // ways (Fileio::WriteWholeFile tells them in full):
  //   - no file yet: a new file is made under a temporary name and renamed to the path, so the
  //     path is either absent or complete;
  //   - the folder lets the caller create and rename files: a new file with the old one's mode,
  //     owner, group, ACL and extended attributes replaces it by a rename, so at any moment the
  //     file holds its old or its new content and a failure leaves the old file as it was. A file
  //     with other hard links is split from them: they keep the old content;
  //   - otherwise (a read-only folder, another user's file in a sticky folder, an identity the
  //     new file could not take on): the file itself is overwritten, as the host's own save does,
  //     with the space reserved first; a failure before the first byte changes nothing, one after
  //     it writes the old content back, and the message says which. A crash while it writes can
  //     leave a mix.
  // When only the folder's sync after the rename fails, the error says that the new content is
  // in place but not known to be durable.
  // Saves of one file serialise, among processes too (Fileio::TSaveLock): the file is locked
  // from before it is read until after it is replaced, so a save that runs beside another reads
  // what that one wrote and neither's texts are lost. One that cannot get the lock within
  // Fileio::SaveLockWait() (10 s) raises Classes::EFCreateError and writes nothing. Anything at
  // the path that is no regular file (a device, a FIFO) raises Classes::EFCreateError before a
  // byte of it is read. SIGINT, SIGTERM and SIGHUP that come while the file is written are acted
  // on once it is written.
  void SaveToFile(const AnsiString& path);
  // A translation file holding the section with all 1096 texts in catalogue order and nothing else.
  AnsiString SaveToString();

  // The reading and writing walks over the document in FIniFile, which one of the four
  // operations above provides; the argument is not used. Called while none of them is in
  // progress they raise Sysutils::Exception and change nothing.
  void Read_IniFile(const AnsiString& unused);
  void Write_IniFile(const AnsiString& unused);

 private:
  bool FConnected = false;
  AnsiString FVersion;

 public:
#define LUMARO_TEXT(Property, ResourceId, IniKey) AnsiString Property;
#include "LumaroPrintSys3Catalogue.def"

 private:
  // The document of the load or save operation in progress, owned by that operation.
  Inifiles::TMemIniFile* FIniFile = nullptr;
};

// The default instance: a component owned by the application object, created when the unit
// starts. Connect does nothing on whatever component this refers to.
extern TLumaroPrintSys3* LumaroPrintSystem3;

// Start-up and shut-down of the unit, counted as System::TStartCount counts: the first start-up
// creates the default instance (owned by Forms::Application), the last shut-down frees whatever
// LumaroPrintSystem3 refers to. A start-up whose resource read fails counts for nothing.
void Initialization();
void Finalization();

// Puts TLumaroPrintSys3 on the palette page "ExpressPrinting System" (RegisterComponents), and
// nothing else. The IDE calls it; outside the IDE RegisterComponents raises EComponentError.
void Register();

}  // namespace Lumaroprintsys3
