#pragma once
// The exhaust flame of a car: lifting off the throttle at high engine speed pops the flame for
// half a second, the boost keeps it lit, and the garage's flame preview shows it standing.
#include "platform/core/SceneObject.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

namespace engine {
class CarController;
class ExhaustEffect;
class SceneObject;
}  // namespace engine

namespace backlot {

// What the flame reads in one frame.
struct FlameInputs {
  bool engineRunning = true;
  bool usesExhaustFlames = true;
  float rpm = 0;            // engine speed, revolutions per minute
  float throttle = 0;       // -1..1
  float boost = 0;          // 0..1
  bool flamePreview = false;
};

// The flame's rule, one frame at a time: `flameTime` is the seconds the flame has shown since the
// throttle was last pressed (0.25 or more); `dt` the frame's game time. Returns whether it shows.
bool StepExhaustFlame(const FlameInputs& in, float dt, float& flameTime);

class CarExhaust : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> FlameParent;  // the flame shown or hidden; may be empty

  float FlameTime() const { return flameTime; }

  void OnStart() override;
  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;

 private:
  engine::Ref<engine::CarController> carController;  // found among the parents at start
  engine::Ref<engine::ExhaustEffect> exhaust;        // the package's exhaust enabled last, at start
  float flameTime = 0;
};

}  // namespace backlot
