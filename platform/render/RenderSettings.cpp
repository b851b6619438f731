/*
 * Turns a distance into the share of a surface still visible through fog, using the curve picked
 * by fogMode.
 */
#include "platform/render/RenderSettings.h"

#include "platform/render/Light.h"

#include <algorithm>
#include <cmath>

namespace engine {

float RenderSettings::FogVisibility(float distance) const {
  if (!fog) return 1.0f;
  const float d = std::max(0.0f, distance);
  switch (fogMode) {
    case FogMode::Linear:
      // An empty or reversed range becomes a hard step at fogStart, which also avoids dividing by
      // zero below.
      if (fogEnd <= fogStart) return d < fogStart ? 1.0f : 0.0f;
      return std::clamp((fogEnd - d) / (fogEnd - fogStart), 0.0f, 1.0f);
    case FogMode::Exponential:
      return std::exp(-fogDensity * d);
    case FogMode::ExponentialSquared: {
      const float k = fogDensity * d;
      return std::exp(-k * k);
    }
  }
  return 1.0f;
}

}  // namespace engine
