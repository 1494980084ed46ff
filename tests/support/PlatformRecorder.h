// Test seam over the platform: records every LoadResString and cxSetResourceString call in order
// and can make the k-th call of either throw. Installing it also clears the library's replacements.
#pragma once

#include "Cxclasses.h"
#include "SysUtils.h"

#include <cstddef>
#include <string>
#include <vector>

namespace LumaroTest {

struct TCall {
  const System::TResStringRec* Rec;
  std::string Text;
};

class TPlatformRecorder {
 public:
  TPlatformRecorder() {
    Cxclasses::cxClearResourceStrings();
    System::SetLoadResStringHook([this](const System::TResStringRec& rec, const System::AnsiString& text) {
      Loads.push_back({&rec, text.str()});
      if (Loads.size() == FailLoadAt) throw Sysutils::Exception("injected LoadResString failure");
    });
    Cxclasses::SetResourceStringHook([this](const System::TResStringRec& rec, const System::AnsiString& text) {
      Sets.push_back({&rec, text.str()});
      if (Sets.size() == FailSetAt) throw Sysutils::Exception("injected cxSetResourceString failure");
    });
  }
  ~TPlatformRecorder() {
    System::SetLoadResStringHook({});
    Cxclasses::SetResourceStringHook({});
    Cxclasses::cxClearResourceStrings();
  }
  TPlatformRecorder(const TPlatformRecorder&) = delete;
  TPlatformRecorder& operator=(const TPlatformRecorder&) = delete;

  void Clear() {
    Loads.clear();
    Sets.clear();
  }

  std::vector<TCall> Loads;
  std::vector<TCall> Sets;
  std::size_t FailLoadAt = 0;  // 1-based call number that throws; 0: none
  std::size_t FailSetAt = 0;
};

}  // namespace LumaroTest
