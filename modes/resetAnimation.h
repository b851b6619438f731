#pragma once
// A relay the failure banner's animation calls at a key moment: the banner's last step, which hides it.
#include "platform/core/Component.h"

namespace backlot {

class resetAnimation : public engine::Component {
 public:
  // SpeedCamFailedAnimHandler::instance->ResetAnimSettings(); nothing without a banner handler.
  void ResetAnim();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
