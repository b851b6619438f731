#include "modes/StuntsLevelFailed_Trigger.h"

#include "modes/StuntsMissionManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CarController.h"

namespace backlot {

void StuntsLevelFailed_Trigger::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  if (!controller) return;
  // Every tile of a wide volume goes off together.
  for (auto* volume : Owner()->GetAll<engine::MeshCollider>()) volume->SetEnabled(false);
  fired_ = true;
  engine::SceneObject* panel = controller->MissionFailedScreen.Get();
  // A car falling through two volumes at once loses the run once.
  if (panel && panel->ActiveInHierarchy()) return;
  if (panel) panel->Show();
  if (auto* controls = controller->PlayerControls.Get()) controls->Hide();
  if (auto* car = controller->car_Controller.Get())
    if (auto* body = car->Body()) body->SetKinematic(true);
  controller->PlayAnimations(panel);
  if (auto* sound = controller->FailedAudio.Get()) sound->Play();
}

}  // namespace backlot
