// What the reliability tests share: a scratch folder, whole-file reads and writes, and the
// translation file the saves work on.
#pragma once

#include "TempDir.h"

#include <string>

namespace Reliability {

using TScratchDir = TTempDir;
using ::ReadBytes;
using ::WriteBytes;

// A real translation file: the German one shipped with the examples.
inline std::string GermanTranslationPath() { return std::string(LUMARO_SOURCE_DIR) + "/examples/translations/de.ini"; }

}  // namespace Reliability
