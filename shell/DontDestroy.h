#pragma once
// Marks its object (its whole tree, from the root) to survive scene loads when it starts.
#include "platform/core/Component.h"

namespace backlot {

class DontDestroy : public engine::Component {
 public:
  void OnStart() override;
};

}  // namespace backlot
