#pragma once
// Easing curves: progress t in 0..1 of a tween to the share of the way covered, 0 at t = 0 and
// 1 at t = 1. "In" curves start slowly, "Out" curves end slowly; Back curves overshoot.
namespace engine {

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InSine, OutSine, InOutSine,
  InBack, OutBack, InOutBack,
  OutBounce,
};

// What tweens use unless told otherwise: decelerating.
inline constexpr Ease DefaultEase = Ease::OutQuad;

// The curve at t (clamped to 0..1). Exactly 0 at 0 and exactly 1 at 1 for every curve.
float Evaluate(Ease ease, float t);

}  // namespace engine
