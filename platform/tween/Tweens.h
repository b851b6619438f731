#pragma once
// Value tweens, one runner per engine (a Service).
//
//   auto& tweens = Eng().GetService<Tweens>();
//   tweens.Float(0, 100, 10, [label](float v) { if (label) label->text = fmt::format("{}%", v); })
//       .SetTarget(OwnerRef())
//       .OnComplete([] { ... });
//
// Every live tween advances once per frame, in the AfterFrame phase (after the components'
// frame step), by the scaled frame time (a time scale of 0 holds it) or, when asked, by the real
// frame time. A tween made during a frame gets none of that frame's time. Each advance calls the
// update callback; the last update of a run delivers exactly `to`, and completion then fires
// once. A duration of 0 completes on the next advance. A tween bound to an object or component
// stops silently (no completion) once that target is destroyed: bind every tween whose
// callbacks touch a component, so a scene change cannot leave it calling into a dead one.
// Callbacks that throw are logged; the tween goes on.
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Slider;
class SceneObject;
class Component;
struct TweenState;

// Restart: every loop runs from -> to. Yoyo: odd loops run back to -> from.
enum class LoopType { Restart, Yoyo };

// A weak handle: every call is safe (and does nothing) once the tween has completed or was killed.
class TweenHandle {
 public:
  TweenHandle() = default;

  // Replace the completion or update callback.
  TweenHandle& OnComplete(std::function<void()> fn);
  TweenHandle& OnUpdate(std::function<void(float)> fn);
  TweenHandle& SetEase(Ease ease);
  // Seconds before it starts moving; only before it started.
  TweenHandle& SetDelay(float seconds);
  // count runs in all (-1: endless, never completes).
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  // Advance on real time, ignoring the time scale.
  TweenHandle& SetUnscaled(bool unscaled = true);
  // Deliver whole numbers.
  TweenHandle& SetSnapping(bool snapping = true);
  // Stop silently once this object or component is destroyed.
  TweenHandle& SetTarget(Ref<SceneObject> target);
  TweenHandle& SetTarget(Ref<Component> target);

  // Stops it at once, without completion.
  void Kill();
  void Pause();
  void Play();
  // Not yet completed nor killed (a paused tween is active).
  bool IsActive() const;
  bool IsPlaying() const;

 private:
  friend class Tweens;
  explicit TweenHandle(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
  std::weak_ptr<TweenState> state_;
};

class Tweens : public Service {
 public:
  explicit Tweens(Engine& engine);

  // from -> to over `duration` seconds with the default easing.
  TweenHandle Float(float from, float to, float duration, std::function<void(float)> onUpdate);
  // The slider's value (read when the tween starts) -> to, through Slider::SetValue, so the
  // slider clamps and notifies as for any change. Bound to the slider. snapping: whole values.
  TweenHandle SliderValue(Slider& slider, float to, float duration, bool snapping = false);

  size_t ActiveCount() const;
  void KillAll();

 private:
  void Tick();
  bool Advance(TweenState& s, double dt);  // false once it is finished
  static void Deliver(TweenState& s, float value);

  Engine& engine_;
  std::vector<std::shared_ptr<TweenState>> tweens_;
  uint64_t lastTickFrame_ = 0;
  bool ticked_ = false;
};

}  // namespace engine
