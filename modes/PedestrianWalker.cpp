/*
 * Walks pedestrians back and forth along a list of points and refills the crowd when one is gone.
 * A walker spends each frame's distance leg by leg, stopping at a crossing outside the walk phase.
 * The spawner copies an entry's route and speed into the new walker, and counts from removedAt
 * once live is empty or being destroyed.
 */
#include "modes/PedestrianWalker.h"

#include "modes/Gameplay_Handler.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"

#include <cmath>

namespace backlot {

// fmod folds the time into one cycle: 50 s gives 2, under 9, so walk; 35 s gives 11, so wait.
bool PedestrianWalker::WalkPhase(double time) { return std::fmod(time, kCycleSeconds) < kWalkSeconds; }

bool PedestrianWalker::LegCrosses() const {
  // Both directions of a leg share one flag: from point 2 to 3, next_ is 3 and from is 2; walking
  // back, next_ is 2 and from is again 2.
  const size_t from = step_ > 0 ? next_ - 1 : next_;  // the leg's lower index
  return from < route.crossing.size() && route.crossing[from];
}

void PedestrianWalker::OnStart() {
  next_ = 1;
  step_ = 1;
  waiting_ = false;
  if (route.points.size() >= 2) {
    engine::Transform& t = GetTransform();
    t.SetPosition(route.points[0]);
  }
}

void PedestrianWalker::OnFrame() {
  if (route.points.size() < 2) return;
  engine::Engine& e = engine::Eng();
  float budget = walkSpeed * e.GetTime().Delta();
  if (budget <= 0.0f) return;
  engine::Transform& t = GetTransform();
  engine::Vec3 at = t.Position();
  // A long frame may pass several points; never more than the route's length of them.
  for (size_t guard = 0; guard <= route.points.size() && budget > 0.0f; ++guard) {
    // Only a walker within 5 cm of the point it is leaving checks the phase, so one already on the
    // street keeps going when the phase ends.
    if (LegCrosses() && glm::distance(at, route.points[next_ - (step_ > 0 ? 1 : -1)]) < 0.05f) {
      waiting_ = !WalkPhase(e.GetTime().GameTime());
      if (waiting_) break;
    }
    const engine::Vec3 target = route.points[next_];
    const engine::Vec3 d = target - at;
    const float left = glm::length(d);
    if (left > 1e-4f) t.SetRotation(engine::LookRotation(glm::normalize(engine::Vec3(d.x, 0.0f, d.z))));
    if (left > budget) {
      at += d * (budget / left);
      budget = 0.0f;
      break;
    }
    at = target;
    budget -= left;
    // At an end: turn round.
    if (step_ > 0 && next_ + 1 == route.points.size()) step_ = -1;
    else if (step_ < 0 && next_ == 0) step_ = 1;
    // With four points, reaching index 3 flips step_ to -1 and next_ becomes 2; reaching 0 flips
    // it back and next_ becomes 1.
    next_ = static_cast<size_t>(static_cast<int>(next_) + step_);
  }
  t.SetPosition(at);
}

engine::SceneObject* PedestrianSpawner::SpawnEntry(Entry& entry) {
  engine::Engine& e = engine::Eng();
  const engine::Vec3 start = entry.route.points.empty() ? GetTransform().Position() : entry.route.points.front();
  engine::SceneObject* p = e.Spawn(entry.templateName, start, engine::FromEuler({0.0f, entry.yaw, 0.0f}), Owner());
  if (!p) return nullptr;
  p->SetName(entry.name);
  if (auto* walker = p->Get<PedestrianWalker>()) {
    walker->route = entry.route;
    walker->walkSpeed = entry.walkSpeed;
  }
  entry.live = p;
  entry.removedAt = -1.0;
  return p;
}

bool PedestrianSpawner::OutOfSight(engine::Vec3 point) {
  Gameplay_Handler* c = Gameplay_Handler::instance.Get();
  engine::SceneObject* car = c ? c->currentPlayer.Get() : nullptr;
  if (!car) return true;
  const engine::Vec3 carAt = car->GetTransform().Position();
  const float distance = std::hypot(point.x - carAt.x, point.z - carAt.z);
  if (distance >= kHiddenMetres) return true;
  if (distance < kNearMetres) return false;
  engine::Camera* camera = engine::Camera::Main();
  if (!camera) return false;
  const engine::Transform& view = camera->Owner()->GetTransform();
  const engine::Vec3 to = glm::normalize(point - view.Position());
  const engine::Vec3 ahead = engine::Rotate(view.Rotation(), engine::Vec3(0, 0, 1));
  // The horizontal view of a 16:9 screen at the camera's vertical field of view, with a margin.
  const float halfWide = std::atan(std::tan(0.5f * camera->fieldOfView * engine::Deg2Rad) * 16.0f / 9.0f) + 10.0f * engine::Deg2Rad;
  // A wider angle has a smaller cosine, so a dot product below the limit lies outside the cone. At
  // a 60 degree field of view halfWide is about 56 degrees and the limit about 0.56.
  return glm::dot(to, ahead) < std::cos(halfWide);
}

void PedestrianSpawner::OnFrame() {
  const double now = engine::Eng().GetTime().GameTime();
  for (Entry& entry : entries) {
    if (entry.live && !entry.live->IsBeingDestroyed()) continue;
    // Stamped once per loss: found gone at 100 s, the entry is due from 130 s. The stamp stays
    // while the start is in view or a spawn fails, so the check repeats each frame without a new
    // wait.
    if (entry.removedAt < 0.0) entry.removedAt = now;
    if (now - entry.removedAt < kReplaceSeconds) continue;
    const engine::Vec3 start = entry.route.points.empty() ? GetTransform().Position() : entry.route.points.front();
    if (OutOfSight(start)) SpawnEntry(entry);
  }
}

}  // namespace backlot
