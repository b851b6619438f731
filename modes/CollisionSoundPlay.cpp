/*
 * Plays a prop's sound on a hit by the player and hides the prop after a delay.
 */
#include "modes/CollisionSoundPlay.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/PhysicsTypes.h"

namespace backlot {

void CollisionSoundPlay::OnCollisionEnter(const engine::Collision& hit) {
  if (!hit.other || !hit.other->CompareTag("Player")) return;
  if (engine::AudioSource* s = sound.Get()) s->Play();
  // The reference is a parameter, not a capture: captures would die with the temporary lambda,
  // while parameters live in the coroutine's frame.
  StartSequence([](engine::Ref<engine::SceneObject> self) -> engine::Sequence {
    co_await engine::Wait(kHideSeconds);
    if (engine::SceneObject* o = self.Get()) o->Hide();
  }(OwnerRef()));
}

}  // namespace backlot
