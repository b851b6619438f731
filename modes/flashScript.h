#pragma once
// A relay the camera flash's animation calls as it ends: it hides the object it sits on (the flash).
#include "platform/core/Component.h"

namespace backlot {

class flashScript : public engine::Component {
 public:
  void DisableFlash();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
