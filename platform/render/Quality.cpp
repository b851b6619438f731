#include "platform/render/Quality.h"

#include "platform/log/Log.h"

#include <algorithm>

namespace engine {

Quality::Quality(Engine&) {
  // name, lod cap, lod bias, shadows, shadow distance, shadow map, MSAA, draw distance, mip drop,
  // particles, shadow taps, render scale. The whole render scale at every level: on the software
  // rasteriser a smaller scene plus its stretch to the window costs more than the pixels it saves.
  levels_ = {{
      {"Very Low", 0, 0.3f, false, 15.0f, 256, 0, 150.0f, 2, 0.25f, 1, 1.0f},
      {"Low", 0, 0.4f, false, 20.0f, 512, 0, 250.0f, 1, 0.5f, 1, 1.0f},
      {"Medium", 0, 0.7f, true, 40.0f, 1024, 0, 400.0f, 0, 0.75f, 1, 1.0f},
      {"High", 0, 1.0f, true, 70.0f, 2048, 2, 600.0f, 0, 1.0f, 4, 1.0f},
      {"Very High", 0, 1.5f, true, 110.0f, 2048, 4, 800.0f, 0, 1.0f, 4, 1.0f},
      {"Ultra", 0, 2.0f, true, 150.0f, 4096, 8, 1000.0f, 0, 1.0f, 4, 1.0f},
  }};
}

void Quality::SetLevel(int level, bool applyExpensive) {
  if (level < 0 || level >= Levels) {
    const int clamped = std::clamp(level, 0, Levels - 1);
    log::Error("Quality: level {} does not exist (0..{}); using {}", level, Levels - 1, clamped);
    level = clamped;
  }
  level_ = level;
  lastExpensive_ = applyExpensive;
  ++version_;
  if (applyExpensive) ++expensiveVersion_;
}

std::vector<std::string> Quality::Names() const {
  std::vector<std::string> out;
  for (const auto& l : levels_) out.push_back(l.name);
  return out;
}

const QualityLevel& Quality::Settings(int level) const {
  return levels_[static_cast<size_t>(std::clamp(level, 0, Levels - 1))];
}

void Quality::SetMaximumLodLevel(int lod) {
  if (lod < 0) {
    log::Error("Quality: level-of-detail cap {} is negative; using 0", lod);
    lod = 0;
  }
  levels_[static_cast<size_t>(level_)].maximumLodLevel = lod;
  ++version_;
}

void Quality::SetRenderScale(float scale) {
  const float clamped = std::clamp(scale, 0.25f, 1.0f);
  if (clamped != scale) log::Error("Quality: render scale {} is outside 0.25..1; using {}", scale, clamped);
  levels_[static_cast<size_t>(level_)].renderScale = clamped;
  ++version_;
}

void Quality::SetAntiAliasing(int samples) {
  int s = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
  if (s != samples) log::Error("Quality: {} anti-aliasing samples is not 0, 2, 4 or 8; using {}", samples, s);
  antiAliasing_ = s;
  ++version_;
  ++expensiveVersion_;
}

void Quality::ClearAntiAliasingSwitch() {
  antiAliasing_.reset();
  ++version_;
  ++expensiveVersion_;
}

}  // namespace engine
