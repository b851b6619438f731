#include "modes/MovingFloors.h"

#include "modes/MovingPlatform.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace backlot {

namespace {

const char* const kPointNames[3] = {"start", "mid", "final"};

bool FiniteVec(engine::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

engine::Vec3 MovingFloors::Point(int index) const {
  return index == 0 ? startPosition : index == 1 ? midPosition : finalPosition;
}

void MovingFloors::OnStart() {
  for (MovingPlatform* p : Owner()->GetAllInChildren<MovingPlatform>(true)) platforms_.emplace_back(p);
  auto* body = Owner()->Get<engine::RigidBody>();
  if (!body || !body->IsKinematic())
    engine::log::Error("MovingFloors on {}: no kinematic RigidBody; it moves as hand-moved scenery and carries nothing",
                       Owner()->Path());
  if (!(speed > 0.0f) || !std::isfinite(speed) || !(waitTime >= 0.0f) || !std::isfinite(waitTime)) {
    engine::log::Error("MovingFloors on {}: speed {} and rest time {} s must be above 0 and at least 0; it stays where it is",
                       Owner()->Path(), speed, waitTime);
    return;
  }
  if (!FiniteVec(startPosition) || !FiniteVec(midPosition) || !FiniteVec(finalPosition)) {
    engine::log::Error("MovingFloors on {}: its points must be finite; it stays where it is", Owner()->Path());
    return;
  }
  const engine::Vec3 here = GetTransform().Position();
  int found = -1, nearest = 0;
  for (int i = 0; i < 3 && found < 0; ++i)
    if (engine::Approximately(here, Point(i))) found = i;
  for (int i = 1; i < 3; ++i)
    if (engine::Distance(here, Point(i)) < engine::Distance(here, Point(nearest))) nearest = i;
  if (found < 0)
    engine::log::Error("MovingFloors on {}: stands at ({:.3f}, {:.3f}, {:.3f}), at none of its three points; it takes the "
                       "nearest, the {} point, and leaves from where it stands",
                       Owner()->Path(), here.x, here.y, here.z, kPointNames[nearest]);
  point_ = found >= 0 ? found : nearest;
  schedule_ = StartSequence(Schedule(this, false));
}

void MovingFloors::OnEnable() {
  // Hiding the floor stopped its schedule: shown again, it finishes the leg under way, or rests
  // afresh at the point it stood at, and keeps its cycle.
  if (WasStarted() && point_ >= 0 && !IsSequenceRunning(schedule_))
    schedule_ = StartSequence(Schedule(this, CanMove && fraction < 1.0f));
}

engine::Sequence MovingFloors::Schedule(engine::Ref<MovingFloors> self, bool midLeg) {
  if (midLeg) {
    co_await engine::WaitUntil([self] { return !self || self->fraction >= 1.0f; });
    if (!self) co_return;
  }
  for (;;) {
    self->restEnds_ = engine::GameClock().GameTime() + self->waitTime + 1.0;
    co_await engine::Wait(self->waitTime);
    if (!self) co_return;
    const int next = (self->point_ + 1) % 3;
    self->CanMove = false;
    // Off its point (placed elsewhere, or moved by hand), the leg leaves from where the floor
    // stands, so it never jumps.
    const engine::Vec3 here = self->GetTransform().Position();
    const engine::Vec3 point = self->Point(self->point_);
    self->initialPos = engine::Approximately(here, point) ? point : here;
    self->FinalPos = self->Point(next);
    self->leg_ = next;
    co_await engine::Wait(1.0);
    if (!self) co_return;
    self->fraction = 0.0f;
    self->CanMove = true;
    co_await engine::WaitUntil([self] { return !self || self->fraction >= 1.0f; });
    if (!self) co_return;
  }
}

float MovingFloors::RestLeft() const {
  if (!Resting() || !IsSequenceRunning(schedule_)) return 0.0f;
  return static_cast<float>(std::max(0.0, restEnds_ - engine::GameClock().GameTime()));
}

void MovingFloors::OnPhysicsStep() {
  const float dt = engine::GameClock().Delta();
  engine::Transform& t = GetTransform();
  const engine::Vec3 before = t.Position();
  engine::Vec3 after = before;
  if (CanMove && fraction < 1.0f) {
    fraction += dt * speed;
    // A float sum of 1 / (dt * speed) steps may fall a few units in the last place short of 1:
    // that is the end of the leg, not one step more.
    if (1.0f - fraction < 0.1f * dt * speed) fraction = 1.0f;
    after = initialPos + (FinalPos - initialPos) * engine::Clamp01(fraction);
    if (fraction >= 1.0f && leg_ >= 0) point_ = leg_;  // arrived: the leg's end is the floor's point now
  }
  const engine::Vec3 velocity = dt > 0.0f ? (after - before) / dt : engine::Vec3(0.0f);
  const engine::Vec3 change = velocity - lastVelocity_;
  lastVelocity_ = velocity;
  if (after != before || change != engine::Vec3(0.0f)) MoveCarrier(t, after, change, platforms_);
}

}  // namespace backlot
