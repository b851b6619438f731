/*
 * Sets the smoke's emission rate each frame from engine speed and throttle, and stops the smoke
 * when the engine is off.
 */
#include "platform/vehicle/ExhaustEffect.h"

#include "platform/core/SceneObject.h"
#include "platform/render/Renderer.h"
#include "platform/vehicle/CarController.h"

#include <cmath>

namespace engine {

Ref<ExhaustEffect> ExhaustEffect::instance;

CarController* ExhaustEffect::Car() const {
  // While car_ is empty the parents are searched afresh on each call; the result is not stored,
  // since the method is const.
  if (CarController* c = car_.Get()) return c;
  return Owner()->GetInParents<CarController>(true);
}

void ExhaustEffect::OnEnable() {
  instance = this;
  car_ = Owner()->GetInParents<CarController>(true);
}

void ExhaustEffect::OnFrame() {
  ParticleSystem* puff = smoke.Get();
  CarController* car = Car();
  if (!puff || !car) return;
  if (!car->EngineRunning()) {
    if (puff->IsEmitting()) puff->Stop();
    return;
  }
  if (!puff->IsPlaying()) puff->Play();
  const float revs = car->MaxEngineRpm() > 0 ? car->EngineRpm() / car->MaxEngineRpm() : 0.0f;
  const float load = std::fabs(car->ThrottleInput());
  // Revs and throttle count half each: 3500 of 7000 rpm at full throttle gives 0.75, so 28
  // particles per second by default.
  puff->emissionRate = idleSmokeRate + (fullSmokeRate - idleSmokeRate) * std::fmin(1.0f, 0.5f * revs + 0.5f * load);
}

void ExhaustEffect::ListReferences(ReferenceList& refs) {
  refs.Add("smoke", smoke);
}

}  // namespace engine
