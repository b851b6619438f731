#pragma once
// On a stunt course checkpoint (a box trigger volume): every frame it writes the car's straight
// distance to the finish line into the course's one readout; the car passing it hides the
// checkpoint's marker and plays its chime. Checkpoints score nothing.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace backlot {

class CheckPoint_Stunts : public engine::Component {
 public:
  engine::Ref<engine::Text> distance;                 // the readout, shared by the course's checkpoints
  engine::Ref<engine::SceneObject> DestinationTrigger;  // what the readout measures to: the course's finish line
  engine::Ref<engine::SceneObject> player;            // the car, found on first use
  float distanceValue = 0.0f;                         // metres at the last measure
  engine::Ref<engine::SceneObject> Checkpoint_Visual;  // the checkpoint's marker, hidden once passed

  // "Distance = 125M": whole metres, cut not rounded, no space before the unit.
  static std::string Readout(float metres);

  void ListReferences(engine::ReferenceList& refs) override;
  void OnFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
};

}  // namespace backlot
