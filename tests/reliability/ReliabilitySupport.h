// What the reliability tests share: a scratch folder, whole-file reads and writes, and the
// translation file the saves work on.
#pragma once

#include "LumaroPrintSys3.h"
#include "ScratchDir.h"

#include <memory>
#include <string>

namespace Reliability {

using LumaroTest::ReadBytes;
using LumaroTest::TScratchDir;
using LumaroTest::WriteBytes;

// A real translation file: the German one shipped with the examples.
inline std::string GermanTranslationPath() { return std::string(LUMARO_SOURCE_DIR) + "/examples/translations/de.ini"; }

// A component holding the German texts with two of them changed, so that saving it changes a
// file holding them; made on first use.
inline Lumaroprintsys3::TLumaroPrintSys3& TranslatedComponent() {
  static const std::unique_ptr<Lumaroprintsys3::TLumaroPrintSys3> c = [] {
    auto component = std::make_unique<Lumaroprintsys3::TLumaroPrintSys3>(nullptr);
    component->LoadFromFile(GermanTranslationPath());
    component->BtnOK = "Jawohl";
    component->BtnCancel = "Lieber nicht \xE4\xF6\xFC";
    return component;
  }();
  return *c;
}

}  // namespace Reliability
