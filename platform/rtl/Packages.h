// RTL stand-in: packages. Unit System's side keeps the modules that are mapped and their
// resources; unit SysUtils' side loads a package library, checks it against the host and runs its
// unit start-up and shut-down.
//
// A package is a shared library exporting, unmangled:
//   void Initialize()                 starts the package's units (counted by the package)
//   void Finalize()                   stops them again
//   const TPackageInfoTable* @GetPackageInfoTable()
// and, while it is mapped, a module record (RegisterModule) holding its resources.
#pragma once

#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace System {

// A package as LoadPackage returned it (the library's loader handle). nullptr means "any module"
// where a function says so.
using HMODULE = void*;

// Resource types, compared ignoring ASCII case.
inline constexpr const char* RT_BITMAP = "BITMAP";
inline constexpr const char* RT_RCDATA = "RCDATA";

// One resource of a module. For RT_BITMAP the bytes are a whole .bmp file.
struct TResourceEntry {
  const char* Type;
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

// A module's record. The module registers it when its library is mapped and unregisters it when
// the library goes; the record and its resources must stay valid in between.
struct TLibModule {
  const char* Name;
  std::span<const TResourceEntry> Resources;
  // Set by LoadPackage for the library it loaded; nullptr for a module mapped any other way.
  HMODULE Instance = nullptr;
};

// Adds the record to the module list (registering it twice keeps one entry).
void RegisterModule(TLibModule* module);
// Removes the record; a record not in the list is ignored.
void UnregisterModule(TLibModule* module) noexcept;
// The registered modules, in registration order.
std::vector<const TLibModule*> LibModules();

// The resource of that type and name (ASCII case ignored) in `module`, or, with module nullptr,
// in the first registered module holding one. nullptr when there is none.
const TResourceEntry* FindResource(HMODULE module, std::string_view name, std::string_view type) noexcept;

}  // namespace System

namespace Sysutils {

using System::AnsiString;

class EPackageError : public Exception {
  using Exception::Exception;
};

enum TPackageFlag : std::uint32_t {
  pfNeverBuild = 1u << 0,  // the host's build never rebuilds it implicitly
  pfDesignTime = 1u << 1,  // an IDE may install it
  pfRunTime = 1u << 2,     // an application may load it
};

// A unit contained in a package, in start order. Register is the unit's Register procedure, which
// an IDE calls after loading the package; nullptr for a unit without one.
struct TPackageUnit {
  const char* Name;
  void (*Register)();
};

// The version resource of a package; every field is a text, empty when not set.
struct TPackageVersionInfo {
  const char* CompanyName;
  const char* FileDescription;
  const char* FileVersion;
  const char* InternalName;
  const char* LegalCopyright;
  const char* LegalTrademarks;
  const char* OriginalFilename;
  const char* ProductName;
  const char* ProductVersion;
  const char* Comments;
};

struct TPackageInfoTable {
  const char* Name;
  int Generation;                          // the host generation the package was built for
  std::uint32_t Flags;                     // TPackageFlag bits
  std::span<const char* const> Requires;   // packages it needs, in the order they are loaded
  std::span<const TPackageUnit> Contains;  // its units, in start order
  TPackageVersionInfo Version;
  const char* Description;
};

using TGetPackageInfoTable = const TPackageInfoTable* (*)();
using TPackageEntryProc = void (*)();

inline constexpr const char* PackageInitializeName = "Initialize";
inline constexpr const char* PackageFinalizeName = "Finalize";
inline constexpr const char* PackageInfoTableName = "@GetPackageInfoTable";

// What the running host is: its generation and the packages it provides (names compare ignoring
// ASCII case). Until a host sets one, the host is generation 0 and provides nothing.
struct TPackageHost {
  int Generation = 0;
  std::vector<AnsiString> Provides;
};
void SetPackageHost(TPackageHost host);
const TPackageHost& PackageHost() noexcept;

// Maps the library at `path`, checks it and starts its units (Initialize); returns its handle.
// Loading a library that is already loaded returns the same handle and runs Initialize again.
// Throws EPackageError, naming the path, when the library cannot be mapped (with the loader's
// reason), when it lacks any of the three entry points (naming the missing ones), when it
// requires a package the host does not provide (naming the first such package) or was built for
// another host generation, and when Initialize fails (with its message). In every case the
// library is unmapped again and, except for the last, none of its units has started.
System::HMODULE LoadPackage(const AnsiString& path);

// Stops the package's units (Finalize) and unmaps the library. Throws EPackageError for a handle
// LoadPackage did not return or that is already unloaded.
void UnloadPackage(System::HMODULE module);

// The info table of a loaded package. Throws EPackageError for a handle LoadPackage did not return.
const TPackageInfoTable& GetPackageInfo(System::HMODULE module);

struct TLoadedPackage {
  System::HMODULE Module;
  AnsiString Path;
  const TPackageInfoTable* Info;
  int LoadCount;  // LoadPackage calls not yet matched by UnloadPackage
};
// The packages loaded through LoadPackage, in load order.
std::vector<TLoadedPackage> LoadedPackages();

}  // namespace Sysutils
