/*
 * Registers renderers with RenderWorld while they are enabled, gives them their own material
 * copies on demand, and keeps the state of trails and particle systems. Trail points are stored in
 * world space, so the trail's local box is derived from its world box. A particle system holds no
 * particles: Play, Stop and OnFrame move a clock and a stop time, from which liveness and counts
 * are worked out. Overrides of OnEnable and OnDisable must call the base versions, which do the
 * registering.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/RenderWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

// --- Renderer ----------------------------------------------------------------------------------------

uint64_t Renderer::InstanceTag() const {
  const HandleTable::Id id = HandleId();
  // Index 3 with generation 2 gives 0x300000002; the generation keeps a later user of the same
  // index from matching an old tag.
  return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
  const uint64_t tag = InstanceTag();
  for (auto& m : sharedMaterials) {
    // A copy made for another renderer carries a different tag, so it is cloned again here rather
    // than shared.
    if (!m || m->instanceOwner_ == tag) continue;
    auto copy = m->Clone(m->Name() + " (Instance)");
    copy->instanceOwner_ = tag;
    m = std::move(copy);
  }
  return sharedMaterials;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  if (sharedMaterials.empty()) return nullptr;
  return Materials().front();
}

std::shared_ptr<Material> Renderer::SharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

Bounds Renderer::LocalBounds() const { return mesh ? mesh->LocalBounds() : Bounds(); }

Bounds Renderer::WorldBounds() const {
  const Transform& t = Owner()->GetTransform();
  if (!mesh) return Bounds(t.Position(), Vec3(0.0f));
  return TransformBounds(t.LocalToWorld(), mesh->LocalBounds());
}

void Renderer::OnEnable() { Eng().GetService<RenderWorld>().Add(this); }
void Renderer::OnDisable() { Eng().GetService<RenderWorld>().Remove(this); }

// --- TrailRenderer -----------------------------------------------------------------------------------

void TrailRenderer::OnLateFrame() {
  // Points are appended in time order, so the oldest is at the front and the loop can stop at the
  // first one young enough.
  const double now = GameClock().GameTime();
  while (!points_.empty() && now - points_.front().time >= time) points_.pop_front();
  if (!emitting) return;
  const Vec3 p = Owner()->GetTransform().Position();
  if (points_.empty() || Distance(points_.back().position, p) >= minPointSpacing) points_.push_back({p, now});
}

void TrailRenderer::OnDisable() {
  Renderer::OnDisable();
  points_.clear();
}

Bounds TrailRenderer::LocalBounds() const {
  Bounds world = WorldBounds();
  const Transform& t = Owner()->GetTransform();
  return TransformBounds(t.WorldToLocal(), world);
}

Bounds TrailRenderer::WorldBounds() const {
  if (points_.empty()) return Bounds(Owner()->GetTransform().Position(), Vec3(0.0f));
  Bounds b(points_.front().position, Vec3(0.0f));
  for (const auto& p : points_) b.Encapsulate(p.position);
  // The ribbon reaches half its width to either side of a point, so the wider end pads the box.
  b.extents += Vec3(std::max(startWidth, endWidth) * 0.5f);
  return b;
}

// --- ParticleSystem ----------------------------------------------------------------------------------

void ParticleSystem::Play() {
  paused_ = false;
  // Play on a paused system only resumes it: the clock and the emitting state are kept.
  if (playing_) return;
  playing_ = true;
  emitting_ = true;
  time_ = 0.0;
  stoppedAt_ = -1e9;
}

void ParticleSystem::Stop(bool clear) {
  // If a non-looping run has already ended its emission, the earlier stop time stands and its
  // particles get no extra life.
  if (playing_ && emitting_) stoppedAt_ = time_;
  playing_ = false;
  emitting_ = false;
  paused_ = false;
  if (clear) Clear();
}

bool ParticleSystem::HasLiveParticles() const { return playing_ || time_ - stoppedAt_ < lifetime; }

// Counts what was emitted within the last lifetime. With rate 10 and lifetime 1, stopped at 5 and
// now at 5.5, the window is 4.5 to 5, giving 5 particles.
int ParticleSystem::ParticleCountEstimate() const {
  if (!HasLiveParticles()) return 0;
  const double emitEnd = emitting_ ? time_ : std::max(0.0, stoppedAt_);
  const double emitStart = std::max(0.0, time_ - static_cast<double>(lifetime));
  const double span = std::max(0.0, emitEnd - emitStart);
  return std::min(maxParticles, static_cast<int>(span * std::max(0.0f, emissionRate)));
}

void ParticleSystem::OnFrame() {
  // The clock runs on after Stop until the last particles have expired, then stands still.
  if (paused_ || !HasLiveParticles()) return;
  time_ += GameClock().Delta();
  if (playing_ && emitting_ && !loop && time_ >= duration) {
    emitting_ = false;
    // Taking duration instead of time_ keeps a frame's overshoot from lengthening the tail.
    stoppedAt_ = duration;
  }
  if (playing_ && !emitting_ && time_ - stoppedAt_ >= lifetime) playing_ = false;
}

Bounds ParticleSystem::LocalBounds() const {
  const float reach = startSpeed * lifetime + radius + startSize;
  return Bounds(Vec3(0.0f), Vec3(reach * 2.0f));
}

Bounds ParticleSystem::WorldBounds() const {
  const Transform& t = Owner()->GetTransform();
  const Vec3 s = t.LossyScale();
  // The reach is the same in every direction, so the largest axis scale covers them all.
  const float scale = std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)});
  const float reach = (startSpeed * lifetime + radius + startSize) * scale;
  return Bounds(t.Position(), Vec3(reach * 2.0f));
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  if (playOnWake) Play();
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  Stop(true);
}

}  // namespace engine
