#pragma once
// The guide arrows' material holder. The arrows glow by their material alone; the component
// keeps the material for the scene and does nothing when enabled.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"

#include <memory>

namespace engine {
class Material;
}

namespace backlot {

class ArrowEmission_Script : public engine::Component {
 public:
  std::shared_ptr<engine::Material> ArrowMat;  // the arrows' material; may be empty
  void OnEnable() override {}
};

}  // namespace backlot
