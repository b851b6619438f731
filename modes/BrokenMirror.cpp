/*
 * Swaps the intact mirror for the shattered one when a collider tagged Player enters.
 */
#include "modes/BrokenMirror.h"

#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"

namespace backlot {

void BrokenMirror::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  // Nothing here switches the box on again, which is what makes the break last for the scene.
  if (auto* box = Owner()->Get<engine::BoxCollider>()) box->SetEnabled(false);
  if (engine::SceneObject* plane = MirrorPlane.Get()) plane->Hide();
  if (engine::SceneObject* broken = MirrorBroken.Get()) broken->Show();
}

void BrokenMirror::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MirrorPlane", MirrorPlane);
  refs.Add("MirrorBroken", MirrorBroken);
}

}  // namespace backlot
