#pragma once
// On the city's speed-camera failure banner (SpeedCamFailedAnim). The banner's animation steps it
// through the relays beside this component: the warning first, then the speed driven, then the
// speed asked for, then hidden again, left as it was before the failure.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace backlot {

class SpeedCamFailedAnimHandler : public engine::Component {
 public:
  static engine::Ref<SpeedCamFailedAnimHandler> instance;  // the banner's handler, published when it starts

  engine::Ref<engine::SceneObject> WarningText;    // the warning line, shown first
  engine::Ref<engine::SceneObject> CurrentSpeed;   // the speed driven (holds SpeedCamCurrentSpeedText)
  engine::Ref<engine::SceneObject> RequiredSpeed;  // the speed asked for (holds SpeedCamRequiredSpeedText)

  // Warning off, the speed driven on.
  void ShowCurrentSpeed();
  // The speed asked for on, the speed driven off.
  void ShowRequiredSpeed();
  // Warning on, the speed asked for off, and the city's banner hidden.
  void ResetAnimSettings();

  void OnStart() override;
  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot
