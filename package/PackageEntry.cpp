// Entry code shared by both builds of the package: the unit table with its counted start-up and
// shut-down, the package-info table, and the module record that makes the package's resources
// (the palette bitmap) findable while the library is mapped.
//
// Only the units compiled into the package are started here. Forms, Cxclasses and Dxpsres belong
// to the stand-in libraries the package links; the host starts Forms before it loads a package, so
// the component unit's start-up finds Forms::Application to own the default instance.
#include "PackageGeneration.h"

#include "LumaroPS3_Editor.h"
#include "LumaroPrintSys3.h"
#include "Packages.h"

#include <cstddef>
#include <iterator>

namespace Packageentry {

extern const unsigned char PaletteBitmap[];  // generated from resources/TLUMAROPRINTSYS3.bmp
extern const std::size_t PaletteBitmapSize;

namespace {
struct TUnitLife {
  void (*Initialization)();
  void (*Finalization)();
};

// Start order; the names are in the package-info table, at the same positions.
constexpr TUnitLife UnitLives[] = {
    {nullptr, nullptr},                                                  // SysInit
    {&Lumaroprintsys3::Initialization, &Lumaroprintsys3::Finalization},  // LumaroPrintSys3
    {nullptr, nullptr},                                                  // LumaroPS3_Editor
    {nullptr, nullptr},                                                  // the build's own unit
};

// Initialize calls not yet matched by Finalize; the units start at the first and stop at the last.
System::TStartCount StartCount;

const Sysutils::TPackageInfoTable& InfoTable() {
  static const Sysutils::TPackageUnit contains[] = {
      {"SysInit", nullptr},
      {"LumaroPrintSys3", &Lumaroprintsys3::Register},
      {"LumaroPS3_Editor", &Lumarops3_editor::Register},
      {Generation.PackageName, nullptr},
  };
  static_assert(std::size(contains) == std::size(UnitLives));
  static const Sysutils::TPackageInfoTable table{
      Generation.PackageName,
      Generation.Generation,
      Sysutils::pfDesignTime | Sysutils::pfRunTime | Sysutils::pfNeverBuild,
      Generation.Requires,
      contains,
      {"", "", Generation.FileVersion, "", "", "", "", "", Generation.ProductVersion, ""},
      Generation.Description,
  };
  return table;
}

const System::TResourceEntry Resources[] = {
    {System::RT_BITMAP, "TLUMAROPRINTSYS3", PaletteBitmap, PaletteBitmapSize},
};

System::TLibModule Module{Generation.PackageName, Resources};

// Registered while the library is mapped, like a module's resources.
struct TModuleRegistration {
  TModuleRegistration() { System::RegisterModule(&Module); }
  ~TModuleRegistration() { System::UnregisterModule(&Module); }
  TModuleRegistration(const TModuleRegistration&) = delete;
  TModuleRegistration& operator=(const TModuleRegistration&) = delete;
} ModuleRegistration;
}  // namespace

}  // namespace Packageentry

// The entry points the host's package loader looks up by name. GetPackageInfoTable is linked as
// "$GetPackageInfoTable" and renamed "@GetPackageInfoTable" after the link: the assembler cannot
// spell that name.
extern "C" {

__attribute__((visibility("default"))) void Initialize();
__attribute__((visibility("default"))) void Finalize();
__attribute__((visibility("default"))) const Sysutils::TPackageInfoTable* GetPackageInfoTable() __asm__(
    "$GetPackageInfoTable");

void Initialize() {
  using Packageentry::UnitLives;
  Packageentry::StartCount.Start([] {
    std::size_t started = 0;
    try {
      for (; started < std::size(UnitLives); ++started)
        if (UnitLives[started].Initialization) UnitLives[started].Initialization();
    } catch (...) {
      // Stop what did start, so that a later Initialize begins from nothing.
      while (started-- > 0)
        if (UnitLives[started].Finalization) UnitLives[started].Finalization();
      throw;
    }
  });
}

void Finalize() {
  using Packageentry::UnitLives;
  Packageentry::StartCount.Stop([] {
    for (std::size_t i = std::size(UnitLives); i-- > 0;)
      if (UnitLives[i].Finalization) UnitLives[i].Finalization();
  });
}

const Sysutils::TPackageInfoTable* GetPackageInfoTable() { return &Packageentry::InfoTable(); }

}  // extern "C"
