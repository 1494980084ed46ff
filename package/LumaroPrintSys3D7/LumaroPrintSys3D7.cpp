// The package's own unit in its build for host generation 7.
#include "PackageGeneration.h"

namespace Packageentry {

namespace {
constexpr const char* Requires[] = {"vclactnband70", "designide70", "vclx70",         "dbrtl70", "vcljpg70", "dxComnD7",
                                    "dxPSCoreD7",    "dxThemeD7",   "cxLibraryVCLD7", "vcl70",   "rtl70"};
}  // namespace

constinit const TPackageGeneration Generation{"LumaroPrintSys3D7", 7, Requires, "1.0.0.0", "1.0.0.0", ""};

}  // namespace Packageentry
