#pragma once
// On the stunt course's finish line (a box trigger volume): the player's car crossing it stops the
// stopwatch, pays the course's rewards, stores the time and stars of the course played, unlocks
// the next course, and 2 s later shows the completion panel. It fires once: its volume switches
// itself off.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

namespace engine {
class CarController;
}

namespace backlot {

class StuntsMissionManager;

class FinishPoint_Parkour : public engine::Component {
 public:
  static constexpr double kStopAfter = 0.2;   // seconds the car rolls on past the line
  static constexpr double kPanelAfter = 2.0;  // seconds from the line to the completion panel

  // Stars for a finish after `minutes` whole minutes: 3 under one, 2 under two, else 1.
  static int StarsFor(int minutes);

  // The player's car has crossed the line this run.
  bool Fired() const { return fired_; }

  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool fired_ = false;
  // The car stops 0.2 s after the line; the completion panel and its music come 1.8 s later.
  static engine::Sequence delay(engine::Ref<StuntsMissionManager> controller);
};

}  // namespace backlot
