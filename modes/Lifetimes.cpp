/*
 * Removes the owning object after a delay, through a waiting sequence or a per-frame sum.
 */
#include "modes/Lifetimes.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"

namespace backlot {

void DestroyAfterTime::OnStart() {
  // The owner comes in as a parameter, kept in the coroutine's frame; a capture would dangle after
  // the wait.
  StartSequence([](engine::Ref<engine::SceneObject> self) -> engine::Sequence {
    co_await engine::Wait(kSeconds);
    if (engine::SceneObject* o = self.Get()) engine::Eng().Destroy(o);
  }(OwnerRef()));
}

void AutoDestroy::OnFrame() {
  if (removed_) return;
  time += engine::Eng().GetTime().Delta();
  if (time > Time_To_Destroy) {
    removed_ = true;
    engine::Eng().Destroy(Owner());
  }
}

}  // namespace backlot
