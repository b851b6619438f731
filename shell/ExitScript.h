#pragma once
// Quits at once, without asking, when the back key (escape) is released.
#include "platform/core/Component.h"

namespace backlot {

class ExitScript : public engine::Component {
 public:
  void OnFrame() override;
};

}  // namespace backlot
