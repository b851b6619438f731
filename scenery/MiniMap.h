#pragma once
// The mini-map's rig: follows the player car's position (never its rotation) at a height, with
// the corner camera looking straight down and the player marker under it. The marker sits on a
// layer of its own that only the mini-map camera draws: every other live camera has that layer
// taken out of its mask.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class Camera;
}

namespace backlot {

class ImageLookAt;

class MiniMapFollow : public engine::Component {
 public:
  static constexpr int kMarkerLayer = 30;  // drawn by the mini-map camera only

  engine::Ref<ImageLookAt> PlayerMarker;      // the marker; its car is the one followed
  engine::Ref<engine::Camera> MiniMapCamera;  // the corner camera (draws the marker's layer)
  float height = 120;                   // metres above the car

  void OnLateFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
