// IDE stand-in: installing design-time packages. Installing loads the package and calls the
// Register procedures of its units, collecting what they register so that uninstalling can take
// it all back before the library goes.
#pragma once

#include "Designer.h"
#include "Packages.h"
#include "Palette.h"

#include <span>
#include <vector>

namespace Designintf {

// The host description of an IDE of generation 7 or 11: the packages it provides. Throws
// Sysutils::EPackageError for any other generation.
Sysutils::TPackageHost IdeHost(int generation);

struct TInstalledPackage {
  System::HMODULE Module;
  AnsiString Path;
  const Sysutils::TPackageInfoTable* Info;
  int Group;                                // the editor group its registrations belong to
  std::vector<AnsiString> RegisteredUnits;  // units whose Register procedure ran, in order
};

class TPackageManager {
 public:
  TPackageManager(TComponentPalette& palette, TDesigner& designer) noexcept : FPalette(palette), FDesigner(designer) {}
  // Uninstalls every package still installed, the last installed first.
  ~TPackageManager();
  TPackageManager(const TPackageManager&) = delete;
  TPackageManager& operator=(const TPackageManager&) = delete;

  // LoadPackage, then the Register procedures of the package's units in unit order (all of them,
  // or with `units` non-empty only those it names), in a new editor group and with palette
  // bitmaps taken from the package. Throws what LoadPackage throws; when a Register procedure
  // fails, what the package registered is taken back, it is unloaded and EPackageError carries
  // the failure's message.
  TInstalledPackage Install(const AnsiString& path, std::span<const AnsiString> units = {});

  // Destroys the form's components of the package's palette classes, takes its classes off the
  // palette and out of the class registry, frees its editor group, then UnloadPackage.
  // Throws EPackageError for a module that is not installed.
  void Uninstall(System::HMODULE module);

  // The installed packages, in install order.
  const std::vector<TInstalledPackage>& Installed() const noexcept { return FInstalled; }

 private:
  void Withdraw(const TInstalledPackage& package) noexcept;

  TComponentPalette& FPalette;
  TDesigner& FDesigner;
  std::vector<TInstalledPackage> FInstalled;
};

}  // namespace Designintf
