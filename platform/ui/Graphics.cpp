/*
 * Computes a graphic's on-screen alpha from the canvas groups above it and keeps an image's fill
 * amount within 0..1: 1.7 becomes 1, NaN leaves the old value.
 */
#include "platform/ui/Graphics.h"

#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/UIRect.h"

#include <cmath>

namespace engine {

float Graphic::EffectiveAlpha() const {
  float a = Clamp01(color.a);
  return Owner() ? a * CanvasGroup::AlphaAt(*Owner()) : a;
}

void Image::SetFillAmount(float amount) {
  if (std::isnan(amount)) {
    log::Error("Image {}: fill amount NaN refused", Owner() ? Owner()->Name() : std::string("?"));
    return;
  }
  fillAmount_ = Clamp01(amount);
}

}  // namespace engine
