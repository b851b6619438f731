#pragma once
// Demo scene button: back to the main menu, directly.
#include "platform/core/Component.h"

namespace backlot {

class demoscene_Test : public engine::Component {
 public:
  void Next_Scene();

  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
