#pragma once
// Street furniture that breaks when the player's car hits it and is whole again 20 s later: café
// chairs, bus stops and bins. A hit hides the intact look, switches off one collider of the
// object (the first found in the kind order below), puts a copy of the broken version at `pos`
// (under the breakable) and, 20 s of game time later, shows the look again and switches on the
// first collider found in the restoring order. While broken, nothing breaks again there.
//
//   kind order when breaking     when restoring
//   chair, bus stop: mesh, box, sphere, capsule   mesh, box, sphere, capsule
//   bin:             capsule, box, sphere, mesh   mesh, box, sphere, capsule
//
// So a bin must carry one kind of collider only: with two, it switches one off and restores the
// other, and the first stays off for good. The broken copy is never removed here: its template
// carries its own lifetime component when it is to vanish.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/physics/Collider.h"

#include <array>
#include <vector>

namespace engine {
class Renderer;
class SceneObject;
}  // namespace engine

namespace backlot {

using ColliderOrder = std::array<engine::ColliderKind, 4>;
inline constexpr ColliderOrder kMeshFirst{engine::ColliderKind::Mesh, engine::ColliderKind::Box, engine::ColliderKind::Sphere,
                                          engine::ColliderKind::Capsule};
inline constexpr ColliderOrder kCapsuleFirst{engine::ColliderKind::Capsule, engine::ColliderKind::Box, engine::ColliderKind::Sphere,
                                             engine::ColliderKind::Mesh};

// The first collider on `object` of the first kind in `order` that it carries (on or off);
// null when it carries none of them.
engine::Collider* FirstColliderInOrder(const engine::SceneObject& object, const ColliderOrder& order);

// What the three breakables share; each names its fields and its look.
class StreetBreakable : public engine::Component {
 public:
  static constexpr double kRestoreSeconds = 20.0;  // game time until the object is whole again

  engine::Ref<engine::SceneObject> pos;  // where the broken version is placed (position and rotation)

  bool Broken() const { return broken_; }

  void OnCollisionEnter(const engine::Collision& hit) override;

 protected:
  virtual const TemplateRef& BrokenTemplate() const = 0;
  virtual ColliderOrder BreakOrder() const { return kMeshFirst; }
  // Share of its speed the car keeps as it ploughs through (the contact of the hit stopped it).
  virtual float SpeedKept() const { return 0.9f; }
  // Shows or hides the intact look.
  virtual void SetLook(bool shown);
  void ListPos(engine::ReferenceList& refs);

 private:
  void Break();
  bool broken_ = false;  // from the hit to the restore
};

class BreakableObjects_Chair : public StreetBreakable {
 public:
  TemplateRef breakable_Chair;                             // the broken chair
  std::vector<engine::Ref<engine::Renderer>> meshRenderers;  // the renderers of the intact look

  void ListReferences(engine::ReferenceList& refs) override;

 protected:
  const TemplateRef& BrokenTemplate() const override { return breakable_Chair; }
  void SetLook(bool shown) override;
};

class Breakable_BusStop : public StreetBreakable {
 public:
  TemplateRef breakable_busStop;  // the broken shelter

  void ListReferences(engine::ReferenceList& refs) override { ListPos(refs); }

 protected:
  const TemplateRef& BrokenTemplate() const override { return breakable_busStop; }
  float SpeedKept() const override { return 0.7f; }
};

class Breakable_Trash : public StreetBreakable {
 public:
  TemplateRef breakable_Trash;  // the spilt bin

  void ListReferences(engine::ReferenceList& refs) override { ListPos(refs); }

 protected:
  const TemplateRef& BrokenTemplate() const override { return breakable_Trash; }
  ColliderOrder BreakOrder() const override { return kCapsuleFirst; }
};

}  // namespace backlot
