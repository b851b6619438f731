/*
 * Starts and stops the engine loop together with the engine and, while it runs, sets pitch and
 * volume each frame from the controller, which is looked up among the parents and kept in car_.
 */
#include "platform/vehicle/CarEngineSound.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/math/Math.h"
#include "platform/vehicle/CarController.h"

#include <cmath>

namespace engine {

void CarEngineSound::OnFrame() {
  AudioSource* s = source.Get();
  if (!s) return;
  if (!car_) car_ = Owner()->GetInParents<CarController>(true);
  CarController* car = car_.Get();
  if (!car || !car->EngineRunning()) {
    if (s->IsPlaying()) s->Stop();
    return;
  }
  if (!s->IsPlaying()) s->Play();
  const float idle = car->ActiveSetup().idleRpm, top = car->ActiveSetup().maxRpm;
  // Equal or reversed limits give 0 instead of a division by zero; with 900 and 7000 rpm, 3950 rpm
  // gives 0.5 and, at the default pitches, 1.225.
  const float t = top > idle ? Clamp((car->EngineRpm() - idle) / (top - idle), 0.0f, 1.0f) : 0.0f;
  s->pitch = Lerp(idlePitch, topPitch, t);
  // The level eases towards the throttle over about a tenth of a second.
  const float throttle = std::fabs(car->Inputs().throttle);
  level_ = Lerp(level_, throttle, Clamp(static_cast<float>(GameClock().Delta()) * 10.0f, 0.0f, 1.0f));
  s->volume = Lerp(idleVolume, fullVolume, level_);
}

void CarEngineSound::OnDisable() {
  if (AudioSource* s = source.Get()) s->Stop();
}

void CarEngineSound::ListReferences(ReferenceList& refs) {
  refs.Add("source", source);
}

}  // namespace engine
