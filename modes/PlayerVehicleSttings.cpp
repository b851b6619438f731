/*
 * Gives the player's car a boost: a push along its nose and a lift at an anchor point, applied to
 * the rigid body found in OnStart(). With no body, a boost only shows the particles of the mode
 * managers present.
 */
#include "modes/PlayerVehicleSttings.h"

#include "modes/Parking_Missions_Manager.h"
#include "modes/StuntsMissionManager.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/physics/RigidBody.h"

namespace backlot {

engine::Ref<PlayerVehicleSttings> PlayerVehicleSttings::instance;

void PlayerVehicleSttings::OnStart() {
  instance = this;
  rb = Owner()->GetInChildren<engine::RigidBody>(true);
}

void PlayerVehicleSttings::StartSpeedBoost() {
  // The running mode's speed particles; nothing hides them again.
  if (auto* stunts = StuntsMissionManager::instance.Get())
    if (auto* particles = stunts->speedParticles.Get()) particles->Show();
  if (auto* parking = Parking_Missions_Manager::instance.Get())
    if (auto* particles = parking->speedParticles.Get()) particles->Show();
  engine::RigidBody* body = rb.Get();
  if (!body) return;
  const engine::Quat rotation = Owner()->GetTransform().Rotation();
  // An acceleration ignores mass, while the impulse below does not: 2500 N·s lifts a 1000 kg car
  // by 2.5 m/s and a 2000 kg car by half that. Both directions are the car's own axes turned into
  // world space.
  body->AddAcceleration(engine::Rotate(rotation, engine::Vec3(0.0f, 0.0f, 1.0f)) * SpeedBoostThrust);
  engine::SceneObject* anchor = jumpAnchor.Get();
  const engine::Vec3 at = anchor ? anchor->GetTransform().Position() : Owner()->GetTransform().Position();
  body->AddImpulseAtPoint(engine::Rotate(rotation, engine::Vec3(0.0f, 1.0f, 0.0f)) * jumpForce, at);
}

void PlayerVehicleSttings::BindHandlers(engine::HandlerTable& table) {
  table.Add("StartSpeedBoost", &PlayerVehicleSttings::StartSpeedBoost);
}

void PlayerVehicleSttings::ListReferences(engine::ReferenceList& refs) {
  refs.Add("rb", rb);
  refs.Add("jumpAnchor", jumpAnchor);
  refs.Add("SpeedParticles", SpeedParticles);
}

}  // namespace backlot
