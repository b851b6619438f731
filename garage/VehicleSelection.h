#pragma once
// The garage's car browser: the cars of the showroom by car index and the one on show. (Only what
// the part buttons and the doors read of it is declared here.)
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

class VehicleSelection : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> Vehicles;  // the garage's cars, by car index
  int carindex = 0;                                        // the car on show
};

}  // namespace backlot
