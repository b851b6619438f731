#pragma once
// The mini-map's player marker: keeps the heading of the player's car (it turns with the car; it
// does not face it). The car comes from the stunt controller, else from the city controller; in a
// scene with neither the marker never turns.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <functional>

namespace engine {
class SceneObject;
}

namespace backlot {

class ImageLookAt : public engine::Component {
 public:
  static engine::Ref<ImageLookAt> instance;  // published when it starts
  // The city controller's current player car, installed by the game (the city's mode controller
  // lives above this layer); empty or returning null: no city controller.
  static std::function<engine::SceneObject*()> cityPlayer;

  engine::Ref<engine::SceneObject> player;  // the car followed; found at run time

  void OnStart() override { instance = this; }
  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
