#include "platform/tween/Tweens.h"

#include "platform/core/Component.h"
#include "platform/core/Guarded.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

struct TweenState {
  float from = 0.0f;
  float to = 0.0f;
  double duration = 0.0;
  double delayLeft = 0.0;
  Ease ease = DefaultEase;
  int loops = 1;  // -1: endless
  LoopType loopType = LoopType::Restart;
  bool unscaled = false;
  bool snapping = false;
  std::function<float()> startValue;     // reads `from` when the tween starts, if set
  std::function<void(float)> apply;      // the tween's own setter (slider), if any
  std::function<void(float)> onUpdate;   // the caller's
  std::function<void()> onComplete;
  bool hasObjectTarget = false, hasComponentTarget = false;
  Ref<SceneObject> targetObject;
  Ref<Component> targetComponent;

  double elapsed = 0.0;  // seconds into the current loop
  int loopsDone = 0;
  bool started = false;
  bool paused = false;
  bool active = true;
  bool skipFirstDelta = false;  // made during a frame whose tick had not run yet

  bool TargetGone() const {
    return (hasObjectTarget && !targetObject) || (hasComponentTarget && !targetComponent);
  }
};

namespace {

// Time short of the end that still counts as the end: frame times summed in floating point
// (600 frames of 1/60 s) must finish a 10 s tween on the 600th frame.
constexpr double kEndSlack = 1e-6;

template <typename F>
void Guarded(const char* what, F&& f) {
  RunGuarded(std::forward<F>(f), [what] { return fmt::format("Tween {} callback threw", what); });
}

}  // namespace

// ---- TweenHandle ------------------------------------------------------------------------------

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (auto s = state_.lock()) s->onComplete = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void(float)> fn) {
  if (auto s = state_.lock()) s->onUpdate = std::move(fn);
  return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto s = state_.lock()) s->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  auto s = state_.lock();
  if (!s) return *this;
  if (!(seconds >= 0.0f) || !std::isfinite(seconds)) {
    log::Error("Tween delay {} refused: it must be 0 or more seconds", seconds);
    return *this;
  }
  if (s->started) {
    log::Error("Tween delay set after the tween started; ignored");
    return *this;
  }
  s->delayLeft = seconds;
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  auto s = state_.lock();
  if (!s) return *this;
  if (count == 0 || count < -1) {
    log::Error("Tween loop count {} refused: use 1 or more, or -1 for endless", count);
    return *this;
  }
  s->loops = count;
  s->loopType = type;
  return *this;
}

TweenHandle& TweenHandle::SetUnscaled(bool unscaled) {
  if (auto s = state_.lock()) s->unscaled = unscaled;
  return *this;
}

TweenHandle& TweenHandle::SetSnapping(bool snapping) {
  if (auto s = state_.lock()) s->snapping = snapping;
  return *this;
}

TweenHandle& TweenHandle::SetTarget(Ref<SceneObject> target) {
  if (auto s = state_.lock()) {
    s->hasObjectTarget = true;
    s->targetObject = target;
  }
  return *this;
}

TweenHandle& TweenHandle::SetTarget(Ref<Component> target) {
  if (auto s = state_.lock()) {
    s->hasComponentTarget = true;
    s->targetComponent = target;
  }
  return *this;
}

void TweenHandle::Kill() {
  if (auto s = state_.lock()) s->active = false;
}

void TweenHandle::Pause() {
  if (auto s = state_.lock()) s->paused = true;
}

void TweenHandle::Play() {
  if (auto s = state_.lock()) s->paused = false;
}

bool TweenHandle::IsActive() const {
  auto s = state_.lock();
  return s && s->active;
}

bool TweenHandle::IsPlaying() const {
  auto s = state_.lock();
  return s && s->active && !s->paused;
}

// ---- Tweens -----------------------------------------------------------------------------------

Tweens::Tweens(Engine& engine) : engine_(engine) {
  engine.AddHook(FramePhase::AfterFrame, [this] { Tick(); });
}

TweenHandle Tweens::Float(float from, float to, float duration, std::function<void(float)> onUpdate) {
  if (!std::isfinite(from) || !std::isfinite(to)) {
    log::Error("Tween from {} to {} refused: both ends must be finite", from, to);
    return {};
  }
  if (!(duration >= 0.0f) || !std::isfinite(duration)) {
    log::Error("Tween duration {} refused: using 0 (it completes on the next frame)", duration);
    duration = 0.0f;
  }
  auto s = std::make_shared<TweenState>();
  s->from = from;
  s->to = to;
  s->duration = duration;
  s->onUpdate = std::move(onUpdate);
  const Time& t = engine_.GetTime();
  s->skipFirstDelta = engine_.InFrame() && !(ticked_ && lastTickFrame_ == t.FrameCount());
  tweens_.push_back(s);
  return TweenHandle(s);
}

TweenHandle Tweens::SliderValue(Slider& slider, float to, float duration, bool snapping) {
  TweenHandle h = Float(slider.Value(), to, duration, nullptr);
  auto s = h.state_.lock();
  if (!s) return h;
  Ref<Slider> ref(&slider);
  s->startValue = [ref] { return ref ? ref->Value() : 0.0f; };
  s->apply = [ref](float v) {
    if (Slider* sl = ref.Get()) sl->SetValue(v);
  };
  s->snapping = snapping;
  h.SetTarget(Ref<Component>(&slider));
  return h;
}

size_t Tweens::ActiveCount() const {
  return static_cast<size_t>(
      std::count_if(tweens_.begin(), tweens_.end(), [](const auto& s) { return s->active; }));
}

void Tweens::KillAll() {
  for (auto& s : tweens_) s->active = false;
}

void Tweens::Deliver(TweenState& s, float value) {
  if (s.apply) Guarded("setter", [&] { s.apply(value); });
  if (s.onUpdate && s.active) Guarded("update", [&] { s.onUpdate(value); });
}

bool Tweens::Advance(TweenState& s, double dt) {
  if (s.delayLeft > 0.0) {
    s.delayLeft -= dt;
    if (s.delayLeft > kEndSlack) return true;
    dt = std::max(0.0, -s.delayLeft);
    s.delayLeft = 0.0;
  }
  if (!s.started) {
    s.started = true;
    if (s.startValue) Guarded("start", [&] { s.from = s.startValue(); });
  }
  s.elapsed += dt;

  bool back = s.loopType == LoopType::Yoyo && s.loopsDone % 2 == 1;
  float a = back ? s.to : s.from;
  float b = back ? s.from : s.to;
  if (s.duration > 0.0 && s.elapsed < s.duration - kEndSlack) {
    float k = Evaluate(s.ease, static_cast<float>(s.elapsed / s.duration));
    float v = a + (b - a) * k;
    if (s.snapping)
      v = std::round(v);
    else if (v == b && a != b)
      v = std::nextafter(b, a);  // only the last update of a run may deliver the end itself
    Deliver(s, v);
    return s.active;
  }

  // This run is over: deliver its exact end.
  float end = s.snapping ? std::round(b) : b;
  ++s.loopsDone;
  Deliver(s, end);
  if (!s.active) return false;  // killed by its own callback
  if (s.loops >= 0 && s.loopsDone >= s.loops) {
    s.active = false;
    if (s.onComplete) Guarded("completion", [&] { s.onComplete(); });
    return false;
  }
  // The next run starts with the time left over (at most one run is skipped per frame).
  s.elapsed = s.duration > 0.0 ? std::fmod(std::max(0.0, s.elapsed - s.duration), s.duration) : 0.0;
  return true;
}

void Tweens::Tick() {
  const Time& t = engine_.GetTime();
  lastTickFrame_ = t.FrameCount();
  ticked_ = true;
  // Callbacks may start or kill tweens: only those present when the tick began move (new ones
  // first move in the next frame), each held while it runs since a start may move the list.
  // Nothing leaves the list before the end of the tick.
  const size_t count = tweens_.size();
  for (size_t i = 0; i < count; ++i) {
    const std::shared_ptr<TweenState> held = tweens_[i];
    TweenState& s = *held;
    if (!s.active) continue;
    if (s.TargetGone()) {
      s.active = false;
      continue;
    }
    if (s.paused) continue;
    double dt = s.skipFirstDelta ? 0.0 : (s.unscaled ? t.UnscaledDelta() : t.Delta());
    s.skipFirstDelta = false;
    if (!Advance(s, dt)) s.active = false;
  }
  std::erase_if(tweens_, [](const auto& s) { return !s->active; });
}

}  // namespace engine
