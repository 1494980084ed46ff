// The package's own unit in its build for host generation 11.
#include "PackageGeneration.h"

namespace Packageentry {

namespace {
constexpr const char* Requires[] = {"vclactnband100", "designide100", "vclx100",     "dbrtl100",
                                    "vcljpg100",      "dxComnD11",    "dxPSCoreD11", "dxThemeD11",
                                    "cxLibraryD11",   "vcl100",       "rtl100"};
}  // namespace

constinit const TPackageGeneration Generation{
    "LumaroPrintSys3D11",
    11,
    Requires,
    "3.0.2.0",
    "3.0.2",
    "LumaroPrintSys3 v3.0.2 localizer of the printing library's texts for host generation 11"};

}  // namespace Packageentry
