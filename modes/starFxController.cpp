#include "modes/starFxController.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace backlot {

engine::Ref<starFxController> starFxController::myStarFxController;

namespace {
// The countdown is a float sum of frame times, a hair off zero where the clock is exactly on the
// interval (five frames of 0.1 s leave 7e-9 s); that hair counts as reached.
constexpr float kCountdownSlack = 1e-5f;
}  // namespace

void starFxController::OnWake() { myStarFxController = this; }

// Every showing of the panel reveals the stars afresh.
void starFxController::OnEnable() { Reset(); }

void starFxController::Reset() {
  for (auto& star : starFX)
    if (engine::SceneObject* s = star.Get()) s->Hide();
  currentEa = 0;
  isEnd = false;
  currentDelay = delay;
}

void starFxController::OnFrame() {
  if (isEnd) return;
  currentDelay -= engine::GameClock().Delta();
  if (currentDelay > kCountdownSlack) return;
  currentDelay = delay;
  if (currentEa >= ea) {
    isEnd = true;
    currentEa = 0;
    return;
  }
  if (currentEa < static_cast<int32_t>(starFX.size()))
    if (engine::SceneObject* s = starFX[static_cast<size_t>(currentEa)].Get()) s->Show();
  ++currentEa;
}

void starFxController::ListReferences(engine::ReferenceList& refs) { refs.Add("starFX", starFX); }

}  // namespace backlot
