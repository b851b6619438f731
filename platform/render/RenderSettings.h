#pragma once
// Scene-wide look: fog, ambient light and the sky.
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace engine {

class Light;

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings : public Service {
 public:
  explicit RenderSettings(Engine&) {}

  bool fog = false;
  FogMode fogMode = FogMode::ExponentialSquared;
  Color fogColor{0.5f, 0.5f, 0.5f, 1.0f};
  float fogDensity = 0.01f;    // per metre (exponential modes)
  float fogStart = 0.0f;       // metres (linear)
  float fogEnd = 300.0f;       // metres (linear)
  Color ambientColor{0.21f, 0.23f, 0.26f, 1.0f};
  Color skyTopColor{0.30f, 0.50f, 0.85f, 1.0f};
  Color skyHorizonColor{0.75f, 0.85f, 0.95f, 1.0f};
  Color skyGroundColor{0.35f, 0.33f, 0.30f, 1.0f};
  Ref<Light> sun;              // the light the sky follows; may be empty

  // How much of a surface at `distance` metres still shows through the fog: 1 clear, 0 all fog.
  float FogVisibility(float distance) const;
};

}  // namespace engine
