/*
 * Keeps two process-wide lists: the module records that register themselves, with their resources,
 * and the packages loaded through LoadPackage. Loading maps a library, checks its entry points and
 * info table against the current host, ties its module records to the loader handle, runs its
 * start-up and only then records it. The handle is the key that links both lists, so FindResource
 * and UnloadPackage can work from the same value. Nothing here takes a lock.
 */
#include "Packages.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace System {

namespace {
std::vector<TLibModule*>& Modules() {
  // A function-local static is built on first use, so a record can register from another file's
  // static constructor before this file's own statics would be ready.
  static std::vector<TLibModule*> modules;
  return modules;
}
}  // namespace

void RegisterModule(TLibModule* module) {
  auto& list = Modules();
  if (std::find(list.begin(), list.end(), module) == list.end()) list.push_back(module);
}

void UnregisterModule(TLibModule* module) noexcept {
  auto& list = Modules();
  list.erase(std::remove(list.begin(), list.end(), module), list.end());
}

std::vector<const TLibModule*> LibModules() { return {Modules().begin(), Modules().end()}; }

const TResourceEntry* FindResource(HMODULE module, std::string_view name, std::string_view type) noexcept {
  for (const TLibModule* m : Modules()) {
    // A record not yet bound has a null Instance, so it is found only when module is nullptr.
    // Several records may share one handle; the search goes on through all of them.
    if (module && m->Instance != module) continue;
    for (const TResourceEntry& r : m->Resources)
      if (Sysutils::SameText(r.Name, name) && Sysutils::SameText(r.Type, type)) return &r;
  }
  return nullptr;
}

namespace {
// The module records that live inside the library of `handle` get it as their instance.
void BindModules(HMODULE handle) noexcept {
  // The loader keeps one link_map per mapped object. Comparing the one behind the handle with the
  // one owning the record's address leaves out records of dependencies that were mapped along with
  // the library.
  link_map* library = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &library) != 0 || !library) return;
  for (TLibModule* m : Modules()) {
    if (m->Instance) continue;
    Dl_info info{};
    link_map* owner = nullptr;
    if (dladdr1(m, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) != 0 && owner == library)
      m->Instance = handle;
  }
}
}  // namespace

}  // namespace System

namespace Sysutils {

namespace {
struct TPackageRecord {
  System::HMODULE Module;
  AnsiString Path;
  const TPackageInfoTable* Info;
  TPackageEntryProc Finalize;
  int LoadCount;
};

std::vector<TPackageRecord>& Packages() {
  static std::vector<TPackageRecord> packages;
  return packages;
}

TPackageHost& Host() {
  static TPackageHost host;
  return host;
}

// The pointer goes into the vector, so adding or erasing a package can invalidate it.
TPackageRecord* FindRecord(System::HMODULE module) noexcept {
  for (TPackageRecord& r : Packages())
    if (r.Module == module) return &r;
  return nullptr;
}

bool Provided(std::string_view name) {
  const auto& provides = Host().Provides;
  return std::any_of(provides.begin(), provides.end(),
                     [&](const AnsiString& p) { return Sysutils::SameText(p.str(), name); });
}

using Sysutils::Quoted;

// The library stays mapped while this is armed; an error path leaves it armed so the library goes.
class TLibraryHandle {
 public:
  explicit TLibraryHandle(void* handle) noexcept : FHandle(handle) {}
  ~TLibraryHandle() {
    if (FHandle) dlclose(FHandle);
  }
  TLibraryHandle(const TLibraryHandle&) = delete;
  TLibraryHandle& operator=(const TLibraryHandle&) = delete;
  void* Get() const noexcept { return FHandle; }
  // Gives up ownership: the destructor then sees nullptr and the library stays mapped.
  void* Release() noexcept { return std::exchange(FHandle, nullptr); }

 private:
  void* FHandle;
};

// Runs an entry point of the package. Whatever it throws is turned into an EPackageError here,
// while the library is still mapped: the thrown object may live in the library's code.
void RunEntry(TPackageEntryProc proc, const char* what, const AnsiString& path) {
  // Holds a copy of the message, so the new exception is thrown after the handler has ended and
  // the caught object is gone.
  AnsiString failure;
  try {
    proc();
    return;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  throw EPackageError(AnsiString(what) + " of package " + Quoted(path) + " failed: " + failure.str());
}
}  // namespace

void SetPackageHost(TPackageHost host) { Host() = std::move(host); }

const TPackageHost& PackageHost() noexcept { return Host(); }

System::HMODULE LoadPackage(const AnsiString& path) {
  const AnsiString prefix = AnsiString("cannot load package ") + Quoted(path) + ": ";
  // RTLD_NOW makes unresolved functions fail here with a reason instead of at their first call;
  // RTLD_LOCAL keeps the package's symbols out of the lookup for libraries loaded later.
  TLibraryHandle library(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!library.Get()) {
    const char* reason = dlerror();
    throw EPackageError(prefix + (reason ? reason : "the loader gave no reason"));
  }

  if (TPackageRecord* loaded = FindRecord(library.Get())) {
    // Already loaded: the loader counted one more reference, the package one more start-up.
    RunEntry(reinterpret_cast<TPackageEntryProc>(dlsym(library.Get(), PackageInitializeName)), "initialization", path);
    ++loaded->LoadCount;
    return library.Release();
  }

  void* initialize = dlsym(library.Get(), PackageInitializeName);
  void* finalize = dlsym(library.Get(), PackageFinalizeName);
  void* infoTable = dlsym(library.Get(), PackageInfoTableName);
  // All three are looked up before failing, so one message names every gap, for example "Finalize,
  // @GetPackageInfoTable".
  if (!initialize || !finalize || !infoTable) {
    std::string missing;
    for (auto [symbol, name] : {std::pair{initialize, PackageInitializeName}, std::pair{finalize, PackageFinalizeName},
                                std::pair{infoTable, PackageInfoTableName}}) {
      if (symbol) continue;
      if (!missing.empty()) missing += ", ";
      missing += name;
    }
    throw EPackageError(prefix + "it is no package: it does not export " + missing);
  }

  const TPackageInfoTable* info = reinterpret_cast<TGetPackageInfoTable>(infoTable)();
  if (!info) throw EPackageError(prefix + "its package-info table is missing");
  const TPackageHost& host = Host();
  for (const char* required : info->Requires) {
    if (!Provided(required))
      throw EPackageError(prefix + "it requires package " + required + ", which this host (generation " +
                          std::to_string(host.Generation) + ") does not provide");
  }
  if (info->Generation != host.Generation)
    throw EPackageError(prefix + "it was built for host generation " + std::to_string(info->Generation) +
                        ", this host is generation " + std::to_string(host.Generation));

  // Must come before Initialize, so that start-up code can already find the package's resources by
  // handle.
  System::BindModules(library.Get());
  RunEntry(reinterpret_cast<TPackageEntryProc>(initialize), "initialization", path);
  // Recorded only after Initialize succeeded; a package that failed to start is never listed or
  // finalized.
  Packages().push_back({library.Get(), path, info, reinterpret_cast<TPackageEntryProc>(finalize), 1});
  return library.Release();
}

void UnloadPackage(System::HMODULE module) {
  TPackageRecord* record = FindRecord(module);
  if (!record) throw EPackageError("cannot unload package: the handle belongs to no loaded package");
  // Path and Finalize are copied first because the erase below destroys the record.
  const AnsiString path = record->Path;
  const TPackageEntryProc finalize = record->Finalize;
  // Each unload undoes one load: a count of 2 drops to 1 and the record stays, while dlclose gives
  // back just one loader reference. At 1 the record goes before Finalize runs.
  if (--record->LoadCount == 0) Packages().erase(Packages().begin() + (record - Packages().data()));
  TLibraryHandle library(module);  // unmapped however Finalize ends
  RunEntry(finalize, "finalization", path);
}

const TPackageInfoTable& GetPackageInfo(System::HMODULE module) {
  const TPackageRecord* record = FindRecord(module);
  if (!record) throw EPackageError("no package-info table: the handle belongs to no loaded package");
  return *record->Info;
}

// A snapshot: later loads and unloads do not change the counts in it.
std::vector<TLoadedPackage> LoadedPackages() {
  std::vector<TLoadedPackage> result;
  result.reserve(Packages().size());
  for (const TPackageRecord& r : Packages()) result.push_back({r.Module, r.Path, r.Info, r.LoadCount});
  return result;
}

}  // namespace Sysutils
