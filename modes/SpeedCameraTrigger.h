#pragma once
// On the trigger volume of a speed camera in the city. At start it writes its sign ("Reward: 500$",
// "80 KMPH"). The player's car entering the volume is measured on the dashboard: at the required
// speed or faster it passes (the flash, the reward paid once, the city's success sequence, and the
// whole camera hidden for the rest of the drive); slower but faster than 40 km/h it fails (the
// flash and the failure banner with both speeds); at 40 km/h or less nothing happens. A car's
// colliders enter one after another: the camera reacts to the first of each car and to that car
// again only once all of its colliders have left.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace engine {
class Collider;
class SceneObject;
class Text;
}  // namespace engine

namespace backlot {

class SpeedCameraTrigger : public engine::Component {
 public:
  // Entries at this speed (km/h) or slower, below the required speed, are ignored.
  static constexpr int kIgnoredAtOrBelow = 40;

  engine::Ref<engine::SceneObject> Parent;        // the whole camera, hidden once it is passed
  engine::Ref<engine::Text> RewardText;           // the sign's reward line; may be empty
  engine::Ref<engine::Text> RequiredSpeedText;    // the sign's required speed; may be empty
  int reward = 0;                                 // cash paid for a pass
  int MaxSpeed = 0;                               // km/h a pass needs at least
  int speed = 0;                                  // km/h measured at the last entry

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  void Entered();

  std::vector<engine::Ref<engine::Collider>> inside_;  // the player's colliders in the volume now
};

}  // namespace backlot
