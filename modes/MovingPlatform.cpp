#include "modes/MovingPlatform.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/vehicle/CarController.h"

namespace backlot {

namespace {

// The car a "Player" collider belongs to: the object of the CarController on it or above it.
engine::SceneObject* CarOf(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return nullptr;
  auto* controller = other.Owner()->GetInParents<engine::CarController>(true);
  return controller ? controller->Owner() : nullptr;
}

}  // namespace

engine::SceneObject* MovingPlatform::Carried() const {
  engine::SceneObject* car = car_.Get();
  return car && car->Parent() == Owner() ? car : nullptr;
}

void MovingPlatform::OnTriggerEnter(engine::Collider& other) {
  engine::SceneObject* car = CarOf(other);
  if (!car) return;
  if (car->Parent() != Owner()) car->SetParent(Owner());
  car_ = car;
}

void MovingPlatform::OnTriggerLeave(engine::Collider& other) {
  engine::SceneObject* car = CarOf(other);
  // Only a car riding here: one that already moved on to another platform stays there.
  if (!car || car->Parent() != Owner()) return;
  car->SetParent(nullptr);
  car_ = nullptr;
}

void MovingPlatform::OnDisable() {
  engine::SceneObject* car = Carried();
  car_ = nullptr;
  // Only a hide: a destroy (or a scene unload) disables the car with everything else while the
  // hierarchy still reads as shown, and the car goes with it.
  if (!car || car->ActiveInHierarchy() || car->IsBeingDestroyed()) return;
  car->SetParent(nullptr);
}

void MoveCarrier(engine::Transform& carrier, engine::Vec3 position, engine::Vec3 speedChange,
                 const std::vector<engine::Ref<MovingPlatform>>& platforms) {
  struct Held {
    engine::Transform* transform;
    engine::RigidBody* body;
    engine::Vec3 position;
    engine::Quat rotation;
  };
  std::vector<Held> held;  // stays empty (no allocation) while nothing rides
  for (const auto& ref : platforms) {
    MovingPlatform* platform = ref.Get();
    engine::SceneObject* car = platform ? platform->Carried() : nullptr;
    if (!car) continue;
    engine::Transform& t = car->GetTransform();
    held.push_back({&t, car->Get<engine::RigidBody>(), t.Position(), t.Rotation()});
  }
  carrier.SetPosition(position);
  for (const Held& h : held) {
    h.transform->SetPose(h.position, h.rotation);
    if (h.body && !h.body->IsKinematic() && speedChange != engine::Vec3(0.0f))
      h.body->SetVelocity(h.body->Velocity() + speedChange);
  }
}

}  // namespace backlot
