#pragma once
// Small value types shared by the physics components and queries: layer masks, surface material,
// line-cast hits and collision reports.
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>

namespace engine {

class SceneObject;
class Collider;
class RigidBody;

// One bit per object layer (SceneObject::Layer(), 0..31).
using LayerMask = uint32_t;
inline constexpr LayerMask AllLayers = 0xffffffffu;
inline constexpr LayerMask NoLayers = 0u;
// The mask bit of `layer`; 0 for a layer outside 0..31.
constexpr LayerMask LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }
constexpr bool InMask(LayerMask mask, int layer) { return (mask & LayerBit(layer)) != 0; }

// Whether line casts see trigger volumes.
enum class QueryTriggers { Ignore, Collide };

// Surface of a collider. Two touching surfaces use the average of their values.
struct PhysicsMaterial {
  float friction = 0.6f;    // Coulomb friction coefficient, 0 (ice) and up.
  float bounciness = 0.0f;  // Share of the approach speed given back on impact, 0..1.
};

// The nearest thing a line cast met.
struct RaycastHit {
  Vec3 point{0.0f, 0.0f, 0.0f};   // World point where the line first touches the collider.
  Vec3 normal{0.0f, 0.0f, 0.0f};  // Unit surface normal there, facing the start of the line.
  float distance = 0.0f;          // Metres from the start of the line to `point`.
  Ref<Collider> collider;         // The collider hit.
  Ref<SceneObject> object;        // The object carrying that collider.
  Ref<RigidBody> body;            // The body the collider moves with; empty for static scenery.
};

// What a component learns when its object's body or collider starts touching another one.
// Delivered after the physics step that found the contact, once per touching pair.
struct Collision {
  Ref<SceneObject> other;               // The other side: its body's object, or its collider's object when static.
  Ref<Collider> collider;               // The other side's collider that was touched.
  Ref<RigidBody> otherBody;             // The other side's body; empty when it is static scenery.
  Ref<Collider> thisCollider;           // This side's collider that was touched.
  std::string otherTag;                 // Tag of `other` when the contact was found.
  Vec3 point{0.0f, 0.0f, 0.0f};         // World contact point (the deepest one of the pair).
  Vec3 normal{0.0f, 0.0f, 0.0f};        // Unit normal at the contact, pointing from the other side towards this one.
  Vec3 relativeVelocity{0.0f, 0.0f, 0.0f};  // Other side's velocity minus this side's at the contact point
                                            // just before the step, m/s.
};

}  // namespace engine
