#pragma once
// A convex traffic mirror at a blind corner. The player's car entering its volume shatters it for
// the rest of the scene: the mirror's box collider goes off, MirrorPlane hides, MirrorBroken shows.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace backlot {

class BrokenMirror : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> MirrorPlane;   // the intact mirror
  engine::Ref<engine::SceneObject> MirrorBroken;  // the shattered mirror, hidden until then

  void OnTriggerEnter(engine::Collider& other) override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot
