#include "Forms.h"

namespace Forms {

TApplication* Application = nullptr;

namespace {
int StartCount = 0;
}

const Classes::TMetaClass& TApplication::StaticClass() {
  static const Classes::TMetaClass meta("TApplication", &TComponent::StaticClass(), nullptr, {});
  return meta;
}

void Initialization() {
  if (StartCount++ == 0) Application = new TApplication(nullptr);
}

void Finalization() {
  if (StartCount == 0 || --StartCount != 0) return;
  TApplication* app = Application;
  Application = nullptr;
  delete app;
}

}  // namespace Forms
