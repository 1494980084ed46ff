/*
 * Installs and uninstalls design-time packages and undoes an install that fails halfway. Install
 * loads the module, opens an editor group and runs the units' Register procedures; the group
 * number then identifies what to take back. Withdraw does that for a failed install and for
 * Uninstall alike, while the module is still loaded.
 */
#include "DesignPackages.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Designintf {

Sysutils::TPackageHost IdeHost(int generation) {
  switch (generation) {
    case 7:
      return {7,
              {"vclactnband70", "designide70", "vclx70", "dbrtl70", "vcljpg70", "dxComnD7", "dxPSCoreD7", "dxThemeD7",
               "cxLibraryVCLD7", "vcl70", "rtl70"}};
    case 11:
      return {11,
              {"vclactnband100", "designide100", "vclx100", "dbrtl100", "vcljpg100", "dxComnD11", "dxPSCoreD11",
               "dxThemeD11", "cxLibraryD11", "vcl100", "rtl100"}};
    default:
      throw Sysutils::EPackageError(AnsiString("there is no IDE of host generation ") + std::to_string(generation) +
                                    " (7 and 11 exist)");
  }
}

TPackageManager::~TPackageManager() {
  while (!FInstalled.empty()) {
    try {
      // Uninstall erases its list entry before it unloads the module, so the loop gets shorter and
      // ends even when a shut-down throws. Taking the back entry removes the latest package first.
      Uninstall(FInstalled.back().Module);
    } catch (const std::exception&) {
      // The package's shut-down failed; it is unloaded all the same and the others must go too.
    }
  }
}

void TPackageManager::Withdraw(const TInstalledPackage& package) noexcept {
  // Held in a local list because the classes are still needed after RemoveGroup, to unregister
  // them. Components are deleted first, while their classes are still registered.
  const std::vector<const Classes::TMetaClass*> classes = FPalette.ClassesOfGroup(package.Group);
  FDesigner.DeleteComponentsOf(classes);
  FPalette.RemoveGroup(package.Group);
  for (const Classes::TMetaClass* cls : classes) Classes::UnRegisterClass(*cls);
  FreeEditorGroup(package.Group);
}

TInstalledPackage TPackageManager::Install(const AnsiString& path, std::span<const AnsiString> units) {
  const System::HMODULE module = Sysutils::LoadPackage(path);
  TInstalledPackage package{module, path, &Sysutils::GetPackageInfo(module), NewEditorGroup(), {}};
  FPalette.SetResourceModule(module);

  bool failed = false;
  AnsiString failure;
  try {
    for (const Sysutils::TPackageUnit& unit : package.Info->Contains) {
      if (!unit.Register) continue;
      if (!units.empty() && std::find(units.begin(), units.end(), AnsiString(unit.Name)) == units.end()) continue;
      unit.Register();
      package.RegisteredUnits.emplace_back(unit.Name);
    }
  } catch (const std::exception& e) {
    failed = true;
    failure = e.what();  // copied now: the exception may live in the package's code
  } catch (...) {
    failed = true;
    failure = "unknown exception";
  }
  FPalette.SetResourceModule(nullptr);
  // Reached after success and failure alike, so that later registrations do not land in this
  // package's group.
  SetCurrentEditorGroup(0);

  if (!failed) {
    FInstalled.push_back(package);
    return package;
  }
  Withdraw(package);
  try {
    Sysutils::UnloadPackage(module);
  } catch (const std::exception&) {
    // The registration failure is the one worth reporting.
  }
  throw Sysutils::EPackageError(AnsiString("cannot install package \"") + path.str() + "\": " + failure.str());
}

void TPackageManager::Uninstall(System::HMODULE module) {
  auto it = std::find_if(FInstalled.begin(), FInstalled.end(),
                         [&](const TInstalledPackage& p) { return p.Module == module; });
  if (it == FInstalled.end())
    throw Sysutils::EPackageError("cannot uninstall: the handle belongs to no installed package");
  // A copy, because the erase destroys the element while Withdraw still needs its group.
  const TInstalledPackage package = *it;
  FInstalled.erase(it);
  Withdraw(package);
  Sysutils::UnloadPackage(module);
}

}  // namespace Designintf
