#pragma once
// A relay the failure banner's animation calls at a key moment: the banner's step to the speed asked for.
#include "platform/core/Component.h"

namespace backlot {

class enableRequiredSpeed : public engine::Component {
 public:
  // SpeedCamFailedAnimHandler::instance->ShowRequiredSpeed(); nothing without a banner handler.
  void EnableRequiredSpeed();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
