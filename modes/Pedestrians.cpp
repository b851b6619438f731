/*
 * Turns a car's contact with a pedestrian into a voice or a ragdoll. The three triggers share
 * Reacting(), which filters by tag and speed and hands back the city controller; a null result
 * ends the reaction.
 */
#include "modes/Pedestrians.h"

#include "modes/Gameplay_Handler.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/vehicle/VehicleDashboard.h"

namespace backlot {

namespace {

// The controller when the car touched the pedestrian fast enough; `speed` takes the reading.
Gameplay_Handler* Reacting(engine::Collider& other, int32_t& speed) {
  if (!other.Owner()->CompareTag("Player")) return nullptr;
  // Written before the threshold test, so a slow touch is still recorded: 19 km/h is stored but
  // returns null, 20 passes.
  speed = engine::DashboardSpeed();
  if (speed < kPedestrianReactKmh) return nullptr;
  return Gameplay_Handler::instance.Get();
}

void MoveVoiceTo(Gameplay_Handler& c, const engine::SceneObject& pedestrian) {
  if (engine::AudioSource* voice = c.StreetFx.Get()) voice->Owner()->GetTransform().SetPosition(pedestrian.GetTransform().Position());
}

}  // namespace

void FemalePadestrian::OnTriggerEnter(engine::Collider& other) {
  if (Gameplay_Handler* c = Reacting(other, speed)) {
    MoveVoiceTo(*c, *Owner());
    c->PlayFemaleSound();
  }
}

void MalePadestrian::OnTriggerEnter(engine::Collider& other) {
  if (Gameplay_Handler* c = Reacting(other, speed)) {
    MoveVoiceTo(*c, *Owner());
    c->PlayMaleSound();
  }
}

void RagdollConverter::OnTriggerEnter(engine::Collider& other) {
  if (converted_) return;
  Gameplay_Handler* c = Reacting(other, speed);
  if (!c) return;
  // Set only after Reacting() succeeds, so a slow touch leaves the pedestrian convertible. The
  // controller's fields are filled before PlayDeath(), which works from them.
  converted_ = true;
  c->ragDollPrefab = Ragdoll;
  c->Pedestrian = Pedestrian;
  c->Pedestriancol = Owner()->Get<engine::Collider>();
  c->PlayDeath();
}

void RagdollConverter::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Pedestrian", Pedestrian);
  refs.Add("col", col);
}

}  // namespace backlot
