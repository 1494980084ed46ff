/*
 * Creates and destroys the global Application through StartCount; std::exchange clears the pointer
 * before delete runs, so code reached from the destructor already sees nullptr.
 */
#include "Forms.h"

#include <utility>

namespace Forms {

TApplication* Application = nullptr;

namespace {
System::TStartCount StartCount;
}

const Classes::TMetaClass& TApplication::StaticClass() {
  static const Classes::TMetaClass meta("TApplication", &TComponent::StaticClass(), nullptr, {});
  return meta;
}

void Initialization() {
  StartCount.Start([] { Application = new TApplication(nullptr); });
}

void Finalization() {
  StartCount.Stop([] { delete std::exchange(Application, nullptr); });
}

}  // namespace Forms
