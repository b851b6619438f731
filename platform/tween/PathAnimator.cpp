/*
 * Moves a target along a closed spline and turns it towards a fixed world point. OnFrame adds the
 * frame time, wraps it at duration, and Apply passes the lap fraction to Evaluate, then carries
 * the local point through the owner's transform. OnEnable clears the start flag before calling
 * OnFrame, so with playOnStart the target stands at the path's start at once.
 */
#include "platform/tween/PathAnimator.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

#include <cmath>

namespace engine {

Vec3 PathAnimator::Evaluate(float u) const {
  const size_t n = points.size();
  if (n == 0) return Vec3(0.0f);
  if (n == 1) return points[0];
  float f = u - std::floor(u);
  if (!std::isfinite(f)) f = 0.0f;
  const float s = f * static_cast<float>(n);
  // A tiny negative u can round f up to 1, so s equals n and the modulo brings it back to segment
  // 0. With 4 points, u = 0.375 gives s = 1.5: segment 1, t = 0.5.
  const size_t i = static_cast<size_t>(s) % n;
  const float t = s - std::floor(s);
  const Vec3& p0 = points[(i + n - 1) % n];
  const Vec3& p1 = points[i];
  const Vec3& p2 = points[(i + 1) % n];
  const Vec3& p3 = points[(i + 2) % n];
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

void PathAnimator::Apply() {
  SceneObject* o = target.Get();
  // The negated test also turns away a NaN duration, which a plain "duration <= 0" would let
  // through.
  if (!o || points.size() < 2 || !(duration > 0.0f)) return;
  const Vec3 local = Evaluate(time / duration);
  const Vec3 at = Owner()->GetTransform().TransformPoint(local);
  o->GetTransform().SetPosition(at);
  const Vec3 forward = lookAt - at;
  // Almost on top of lookAt there is no usable direction, so the target keeps its last rotation.
  if (Magnitude(forward) > 1e-4f) o->GetTransform().SetRotation(LookRotation(forward));
}

void PathAnimator::OnEnable() {
  startedSinceShown_ = false;
  playing = false;
  OnFrame();
}

void PathAnimator::OnFrame() {
  // A flag set while the path is already shown starts it too: each showing starts one flight.
  if (playOnStart && !startedSinceShown_) {
    startedSinceShown_ = true;
    playing = true;
    time = 0.0f;
    Apply();
    return;
  }
  if (!playing || !(duration > 0.0f)) return;
  time = std::fmod(time + static_cast<float>(Eng().GetTime().Delta()), duration);
  Apply();
}

}  // namespace engine
