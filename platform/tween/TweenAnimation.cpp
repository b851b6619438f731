/*
 * Drives one property of the owning object, chosen by kind, from a tween that runs 0 to 1. Restart
 * replaces the running tween, and each update comes back through ApplyAt, which blends from and to
 * and writes the result to the transform, the graphics or the UIRect. Rewind uses the same path to
 * show the start value without playing.
 */
#include "platform/tween/TweenAnimation.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/UIRect.h"

namespace engine {

void TweenAnimation::Restart() {
  // The old tween must go first, or two tweens would write the same property in turn.
  tween_.Kill();
  ApplyAt(0.0f);
  // The callbacks hold a Ref instead of this, so they do nothing once the component is gone.
  Ref<TweenAnimation> self(this);
  tween_ = Eng().GetService<Tweens>()
               .Float(0.0f, 1.0f, duration, [self](float k) {
                 if (TweenAnimation* a = self.Get()) a->ApplyAt(k);
               })
               .SetEase(ease)
               .SetDelay(delay)
               .SetUnscaled(unscaledTime)
               .SetTarget(Ref<Component>(this))
               .OnComplete([self] {
                 if (TweenAnimation* a = self.Get()) a->onComplete.Invoke();
               });
  // A new tween already makes one run. A count of 0 is refused by SetLoops with a logged error,
  // which also leaves one run.
  if (loops != 1) tween_.SetLoops(loops, loopType);
}

void TweenAnimation::Rewind() {
  tween_.Kill();
  ApplyAt(0.0f);
}

int TweenAnimation::RestartById(std::string_view animationId) const {
  return RestartAllById(Owner(), animationId);
}

int TweenAnimation::RestartAllById(SceneObject* owner, std::string_view animationId) {
  if (!owner) return 0;
  int n = 0;
  for (TweenAnimation* a : owner->GetAll<TweenAnimation>())
    if (a->id == animationId) {
      a->Restart();
      ++n;
    }
  return n;
}

// Without playOnEnable this resumes a tween that OnDisable paused; if none was started, the handle
// is empty and Play does nothing.
void TweenAnimation::OnEnable() {
  if (playOnEnable)
    Restart();
  else
    tween_.Play();
}

void TweenAnimation::ApplyAt(float k) {
  // The ends are taken as they are because the blend can miss them by a rounding error. A k above
  // 1 extrapolates: from 0 to 10, k = 1.1 gives 11.
  Vec3 v = k == 0.0f ? from : k == 1.0f ? to : from + (to - from) * k;
  SceneObject* o = Owner();
  if (!o) return;
  auto warn = [&](const char* what) {
    // ApplyAt runs on each tween update, so warned_ keeps a missing component from filling the
    // log.
    if (!warned_) log::Error("TweenAnimation \"{}\" on {}: {}", id, o->Path(), what);
    warned_ = true;
  };
  switch (kind) {
    case TweenAnimationKind::Scale:
      o->GetTransform().SetLocalScale(v);
      break;
    case TweenAnimationKind::Fade: {
      float alpha = Clamp01(v.x);
      if (auto* g = o->Get<CanvasGroup>())
        g->alpha = alpha;
      else if (auto* gr = o->Get<Graphic>())
        gr->color.a = alpha;
      else
        warn("a fade needs a CanvasGroup, an Image or a Text on its object");
      break;
    }
    case TweenAnimationKind::Move:
      if (moveTarget == MoveTarget::LocalPosition)
        o->GetTransform().SetLocalPosition(v);
      else if (auto* r = o->Get<UIRect>())
        r->anchoredPosition = Vec2(v.x, v.y);
      else
        warn("a move of the anchored position needs a UIRect on its object");
      break;
    case TweenAnimationKind::Rotate:
      o->GetTransform().SetLocalEulerAngles(v);
      break;
  }
}

}  // namespace engine
