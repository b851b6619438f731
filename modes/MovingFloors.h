#pragma once
// A floor that shuttles between three world points: start, mid, final, and back to the start. It
// rests `waitTime` seconds at each point, then 1 s more, then travels the leg in 1 / `speed`
// seconds, moved each physics step so that its kinematic body carries what stands on it. Cars
// riding a MovingPlatform on its deck move with it once (see MoveCarrier).
//
// It must start at one of its points. Placed elsewhere, it logs an error and takes the nearest
// point as its own: it rests where it stands, then travels from there to the point after the
// nearest one, and keeps the usual cycle from then on. A speed that is not above 0 or a rest time
// below 0 logs an error and the floor stays where it is.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

namespace backlot {

class MovingPlatform;

class MovingFloors : public engine::Component {
 public:
  float speed = 0.5f;                                // share of a leg covered per second: a leg lasts 1 / speed s
  engine::Vec3 startPosition{0.0f};                  // world point where the cycle begins (scene value)
  engine::Vec3 midPosition{0.0f};                    // world point after the start
  engine::Vec3 finalPosition{0.0f};                  // world point after the mid one; the floor returns to the start from here
  float fraction = 0.0f;                             // progress along the current leg, 0..1
  float waitTime = 3.0f;                             // seconds of rest at each point (1 s more follows)
  bool CanMove = false;                              // the floor travels while set
  engine::Vec3 initialPos{0.0f};                     // world start of the current leg
  engine::Vec3 FinalPos{0.0f};                       // world end of the current leg

  // The point the floor rests at or last left: 0 start, 1 mid, 2 final; -1 when it never moves.
  int CurrentPoint() const { return point_; }
  // True while the floor stands still at one of its points.
  bool Resting() const { return point_ >= 0 && !(CanMove && fraction < 1.0f); }
  // Seconds of game time until the resting floor moves off again (its rest and the 1 s after
  // it); 0 while it travels or never moves.
  float RestLeft() const;

  void OnEnable() override;
  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  engine::Vec3 Point(int index) const;
  // The rest-and-travel cycle; `midLeg` first finishes a leg under way.
  static engine::Sequence Schedule(engine::Ref<MovingFloors> self, bool midLeg);

  int point_ = -1;
  int leg_ = -1;                     // the point the current leg ends at
  double restEnds_ = 0.0;            // game time the current rest (with its 1 s) ends
  uint64_t schedule_ = 0;            // the running cycle's sequence
  engine::Vec3 lastVelocity_{0.0f};  // m/s of the last step's move, to hand changes to riders
  std::vector<engine::Ref<MovingPlatform>> platforms_;  // carrying volumes on the deck
};

}  // namespace backlot
