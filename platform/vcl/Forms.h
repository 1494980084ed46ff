// VCL stand-in, unit Forms: the application object.
#pragma once

#include "Classes.h"

namespace Forms {

// The host's application object. It owns components like any owner and destroys them when it goes.
class TApplication : public Classes::TComponent {
 public:
  explicit TApplication(Classes::TComponent* owner) : TComponent(owner) {}
  static const Classes::TMetaClass& StaticClass();
  const Classes::TMetaClass& ClassType() const override { return StaticClass(); }
};

// The application object while the unit is started, else nullptr.
extern TApplication* Application;

// Start-up and shut-down of the unit, counted as System::TStartCount counts: the first start-up
// creates Application, the last shut-down destroys it together with every component it owns.
void Initialization();
void Finalization();

}  // namespace Forms
