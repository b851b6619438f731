#pragma once
// The car's exhaust: smoke that follows the throttle and the engine speed, and the flame preview
// switch that the garage turns on to show a car's flames while it stands. The package keeps the
// exhaust enabled last in `instance`; the game's own flame component reads the switch there.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {

class CarController;
class ParticleSystem;

class ExhaustEffect final : public Component {
 public:
  static Ref<ExhaustEffect> instance;  // the exhaust enabled last

  bool flamePreview = false;        // show the flames whatever the engine does
  Ref<ParticleSystem> smoke;        // may be empty
  float idleSmokeRate = 4.0f;       // particles per second at idle
  float fullSmokeRate = 36.0f;      // at full throttle and the rev limit

  // The car this exhaust belongs to (found among its parents); may be null.
  CarController* Car() const;

  void ListReferences(ReferenceList& refs) override;
  void OnEnable() override;
  void OnFrame() override;

 private:
  Ref<CarController> car_;
};

}  // namespace engine
