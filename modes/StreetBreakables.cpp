/*
 * Handles a hit on street furniture from the impact to the repair. OnCollisionEnter lets Break
 * swap the intact look and one collider for the broken copy, then gives the car back part of its
 * speed. Break also starts the timed sequence that undoes the swap, and broken_ turns away further
 * hits until that sequence ends.
 */
#include "modes/StreetBreakables.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"

namespace backlot {

// The order of kinds outranks the order of components: an object carrying a box and then a mesh
// yields the mesh under kMeshFirst.
engine::Collider* FirstColliderInOrder(const engine::SceneObject& object, const ColliderOrder& order) {
  for (engine::ColliderKind kind : order)
    for (engine::Collider* c : object.GetAll<engine::Collider>())
      if (c->Kind() == kind) return c;
  return nullptr;
}

void StreetBreakable::OnCollisionEnter(const engine::Collision& hit) {
  if (broken_ || !hit.other || !hit.other->CompareTag("Player")) return;
  Break();
  // The world step that found the hit already stopped the car against the furniture; it breaks
  // through instead, keeping most of the speed it came with.
  if (engine::RigidBody* body = hit.otherBody.Get(); body && !body->IsKinematic()) {
    const engine::Vec3 before = hit.relativeVelocity * SpeedKept();
    // The speed is only ever raised: after a 20 m/s hit with 0.9 kept, a car slower than 18 m/s is
    // set to 18, a faster one is left alone.
    if (glm::length(body->Velocity()) < glm::length(before)) body->SetVelocity(before);
  }
}

void StreetBreakable::SetLook(bool shown) {
  if (auto* r = Owner()->Get<engine::Renderer>()) r->SetEnabled(shown);
}

void StreetBreakable::ListPos(engine::ReferenceList& refs) { refs.Add("pos", pos); }

void StreetBreakable::Break() {
  broken_ = true;
  SetLook(false);
  if (engine::Collider* c = FirstColliderInOrder(*Owner(), BreakOrder())) c->SetEnabled(false);
  engine::Engine& e = engine::Eng();
  const TemplateRef& broken = BrokenTemplate();
  if (engine::SceneObject* at = pos.Get(); at && broken) {
    if (e.HasTemplate(broken.name)) e.Spawn(broken.name, at->GetTransform().Position(), at->GetTransform().Rotation(), Owner());
    else engine::log::Error("{}: no broken version \"{}\"", Owner()->Path(), broken.name);
  }
  // The reference goes in as a parameter, not a capture: a coroutine keeps its parameters across
  // the wait, while the lambda object is gone after this statement.
  StartSequence([](engine::Ref<StreetBreakable> self) -> engine::Sequence {
    co_await engine::Wait(kRestoreSeconds);
    StreetBreakable* b = self.Get();
    if (!b) co_return;
    b->SetLook(true);
    if (engine::Collider* c = FirstColliderInOrder(*b->Owner(), kMeshFirst)) c->SetEnabled(true);
    b->broken_ = false;
  }(engine::Ref<StreetBreakable>(this)));
}

void BreakableObjects_Chair::SetLook(bool shown) {
  for (const auto& r : meshRenderers)
    if (engine::Renderer* renderer = r.Get()) renderer->SetEnabled(shown);
}

void BreakableObjects_Chair::ListReferences(engine::ReferenceList& refs) {
  ListPos(refs);
  refs.Add("meshRenderers", meshRenderers);
}

}  // namespace backlot
