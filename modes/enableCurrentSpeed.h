#pragma once
// A relay the failure banner's animation calls at a key moment: the banner's step to the speed driven.
#include "platform/core/Component.h"

namespace backlot {

class enableCurrentSpeed : public engine::Component {
 public:
  // SpeedCamFailedAnimHandler::instance->ShowCurrentSpeed(); nothing without a banner handler.
  void EnableCurrentSpeed();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
