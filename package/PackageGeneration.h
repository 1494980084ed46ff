// What differs between the builds of the package for the two host generations. Each build's own
// unit (LumaroPrintSys3D7.cpp, LumaroPrintSys3D11.cpp) defines Generation; PackageEntry.cpp
// builds the package-info table and the entry points from it.
#pragma once

#include <span>

namespace Packageentry {

struct TPackageGeneration {
  const char* PackageName;  // also the name of the build's own unit
  int Generation;
  std::span<const char* const> Requires;  // in load order
  const char* FileVersion;
  const char* ProductVersion;
  const char* Description;  // empty when the build has none
};

// Constant-initialised (constinit), so the package's start-up code may read it at any time.
extern const TPackageGeneration Generation;

}  // namespace Packageentry
