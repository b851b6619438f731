#pragma once
// Demo scene button: quit the game.
#include "platform/core/Component.h"

namespace backlot {

class closedemo : public engine::Component {
 public:
  void CloseDemo();

  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
