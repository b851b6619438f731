#pragma once
// The engine's voice: a looping tone on the car that plays while the engine runs, its pitch
// following the engine speed between idle and the limiter and its level rising with the throttle.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class AudioSource;
class CarController;

class CarEngineSound final : public Component {
 public:
  Ref<AudioSource> source;   // the looping engine clip
  float idlePitch = 0.55f;   // pitch at idle
  float topPitch = 1.9f;     // pitch at the limiter
  float idleVolume = 0.35f;  // level with the throttle released
  float fullVolume = 0.8f;   // level at full throttle

  void ListReferences(ReferenceList& refs) override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  Ref<CarController> car_;
  float level_ = 0.0f;  // smoothed throttle
};

}  // namespace engine
