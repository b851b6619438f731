/*
 * Decides each frame whether a car's exhaust flame object is active. OnFrame gathers the car's and
 * the exhaust effect's readings, StepExhaustFlame applies the rule and advances the timer, and the
 * object is switched only when the answer differs from its present state.
 */
#include "scenery/CarExhaust.h"

#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/ExhaustEffect.h"

namespace backlot {

namespace {
constexpr float kPopLowRpm = 5000, kPopHighRpm = 5500;  // engine speeds a lift-off pops at
constexpr float kPressed = 0.25f;                       // throttle that re-arms the pop
constexpr float kPopSeconds = 0.5f;
constexpr float kBoostFlame = 0.75f;                    // boost input that keeps the flame lit
}  // namespace

bool StepExhaustFlame(const FlameInputs& in, float dt, float& flameTime) {
  // A stopped engine hides the flame whatever the other inputs say, and leaves the timer as it
  // was.
  if (!in.engineRunning) return false;
  if (in.throttle >= kPressed) flameTime = 0;
  const bool pop = in.usesExhaustFlames && in.rpm >= kPopLowRpm && in.rpm <= kPopHighRpm && in.throttle <= kPressed &&
                   flameTime <= kPopSeconds;
  const bool show = pop || in.boost >= kBoostFlame || in.flamePreview;
  // Time lit by boost or preview counts too: after 0.6 s of boost with the throttle released, no
  // pop follows until the throttle reaches 0.25 again.
  if (show) flameTime += dt;
  return show;
}

void CarExhaust::OnStart() {
  carController = Owner()->GetInParents<engine::CarController>(true);
  exhaust = engine::ExhaustEffect::instance;
}

void CarExhaust::OnFrame() {
  engine::SceneObject* flame = FlameParent.Get();
  const engine::CarController* car = carController.Get();
  FlameInputs in;
  // Without a car this is false, so the flame goes dark even in preview.
  in.engineRunning = car && car->EngineRunning();
  if (car) {
    in.usesExhaustFlames = car->UsesExhaustFlames();
    in.rpm = car->EngineRpm();
    in.throttle = car->ThrottleInput();
    in.boost = car->BoostInput();
  }
  const engine::ExhaustEffect* fx = exhaust.Get();
  in.flamePreview = fx && fx->flamePreview;
  const bool show = StepExhaustFlame(in, engine::Eng().GetTime().Delta(), flameTime);
  if (flame && flame->ActiveSelf() != show) flame->SetActive(show);
}

void CarExhaust::ListReferences(engine::ReferenceList& refs) { refs.Add("FlameParent", FlameParent); }

}  // namespace backlot
