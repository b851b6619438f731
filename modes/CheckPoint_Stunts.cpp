/*
 * Measures the car's distance to the finish each frame and reacts once to the car passing. The
 * manager supplies the car, so until it has one the readout keeps its old text.
 */
#include "modes/CheckPoint_Stunts.h"

#include "modes/StuntsMissionManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/Graphics.h"

namespace backlot {

std::string CheckPoint_Stunts::Readout(float metres) {
  // The cast drops the fraction: 125.9 gives "Distance = 125M".
  return "Distance = " + std::to_string(static_cast<long long>(metres)) + "M";
}

void CheckPoint_Stunts::OnFrame() {
  StuntsMissionManager* controller = StuntsMissionManager::instance.Get();
  if (!controller || !controller->currentPlayer) return;
  // The car is taken over once and kept while the reference holds, so a later change of the
  // manager's currentPlayer is not followed.
  if (!player) player = controller->currentPlayer;
  engine::SceneObject* target = DestinationTrigger.Get();
  engine::SceneObject* car = player.Get();
  if (!target || !car) return;
  distanceValue = engine::Distance(target->GetTransform().Position(), car->GetTransform().Position());
  if (auto* t = distance.Get()) t->text = Readout(distanceValue);
}

void CheckPoint_Stunts::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  // With its volume off the checkpoint reacts once; OnFrame does not depend on it and goes on
  // measuring.
  if (auto* volume = Owner()->Get<engine::BoxCollider>()) volume->SetEnabled(false);
  if (auto* visual = Checkpoint_Visual.Get()) visual->Hide();
  if (auto* chime = Owner()->Get<engine::AudioSource>()) chime->Play();
}

void CheckPoint_Stunts::ListReferences(engine::ReferenceList& refs) {
  refs.Add("distance", distance);
  refs.Add("DestinationTrigger", DestinationTrigger);
  refs.Add("player", player);
  refs.Add("Checkpoint_Visual", Checkpoint_Visual);
}

}  // namespace backlot
