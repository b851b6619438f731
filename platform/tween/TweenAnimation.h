#pragma once
// A tween placed on an interface object as a component: scale, fade, move or turn it from one
// value to another. Several may sit on one object and are told apart by `id` ("ScaleIn",
// "ScaleOut"); game code restarts them as a whole or by id.
//
// Restart() puts the object at `from` at once and plays the tween from its beginning (after
// `delay`). With playOnEnable it restarts every time its object is shown; hiding pauses it.
#include "platform/core/Component.h"
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Listeners.h"

#include <string>
#include <string_view>

namespace engine {

class SceneObject;

enum class TweenAnimationKind {
  Scale,   // the transform's local scale
  Fade,    // alpha (from.x -> to.x) of the object's CanvasGroup, else of its Image or Text
  Move,    // the UIRect's anchored position (x, y), or the transform's local position
  Rotate,  // the transform's local Euler angles, degrees, each axis lerped (so 0 -> 360 spins)
};

enum class MoveTarget { AnchoredPosition, LocalPosition };

class TweenAnimation : public Component {
 public:
  TweenAnimation() = default;
  // The usual settings at once, so an animation added to a live object plays as meant on its
  // first enable.
  TweenAnimation(TweenAnimationKind kindIn, Vec3 fromIn, Vec3 toIn, float durationIn, std::string idIn = {})
      : kind(kindIn), from(fromIn), to(toIn), duration(durationIn), id(std::move(idIn)) {}

  TweenAnimationKind kind = TweenAnimationKind::Scale;
  Vec3 from{0.0f, 0.0f, 0.0f};  // value at the start (Fade: alpha in x)
  Vec3 to{1.0f, 1.0f, 1.0f};    // value at the end
  float duration = 1.0f;        // seconds per run
  float delay = 0.0f;           // seconds from Restart to the first movement
  Ease ease = DefaultEase;
  int loops = 1;                // runs in all; -1 endless
  LoopType loopType = LoopType::Restart;
  std::string id;               // may be empty
  bool playOnEnable = true;
  bool unscaledTime = false;    // true: runs on real time, also while the game is paused
  MoveTarget moveTarget = MoveTarget::AnchoredPosition;
  Listeners<> onComplete;       // fired once when the last run ends (never for endless loops)

  void Restart();
  // Back to `from` and stopped.
  void Rewind();
  void Pause() { tween_.Pause(); }
  void Play() { tween_.Play(); }
  bool IsPlaying() const { return tween_.IsPlaying(); }

  // Restarts every TweenAnimation on this object whose id is `animationId`; returns how many.
  int RestartById(std::string_view animationId) const;
  static int RestartAllById(SceneObject* owner, std::string_view animationId);

  // Puts the animated value at progress k: 0 is `from`, 1 is `to` (overshooting curves go beyond).
  void ApplyAt(float k);

  void OnEnable() override;
  void OnDisable() override { tween_.Pause(); }
  void OnDestroy() override { tween_.Kill(); }

 private:
  TweenHandle tween_;
  bool warned_ = false;
};

}  // namespace engine
