#pragma once
// Graphics quality levels: six, from "Very Low" (0) to "Ultra" (5). The level is process-wide;
// the settings screen and the adaptive-quality component both move it. A renderer reads the
// current level's values, with the anti-aliasing and shadow switches applied on top.
#include "platform/core/Engine.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct QualityLevel {
  std::string name;
  int maximumLodLevel = 0;       // most detailed level-of-detail step allowed (0 = full detail)
  float lodBias = 1.0f;          // >1 keeps detailed steps longer
  bool shadows = true;
  float shadowDistance = 50.0f;  // metres from the camera that get shadows
  int shadowResolution = 1024;   // shadow map side, pixels
  int antiAliasing = 0;          // MSAA samples: 0, 2, 4 or 8
  float drawDistance = 500.0f;   // metres: the far clip is capped here
  int textureMipDrop = 0;        // mip levels skipped when uploading textures (0 = full size)
  float particleBudget = 1.0f;   // share of each system's maximum particles shown
  int shadowFilterTaps = 1;      // shadow map taps per pixel: 1, or 4 for softened (filtered) edges
  float renderScale = 1.0f;      // share of the window's width and height the scene is drawn at (the
                                 // interface always at full size); below 1 the picture is stretched
};

class Quality : public Service {
 public:
  static constexpr int Levels = 6;

  explicit Quality(Engine&);

  int Level() const { return level_; }
  // Selects a level; values outside 0..5 are clamped and logged. `applyExpensive` says the front
  // end may redo costly things now (multisampled buffers, shadow maps); otherwise it may wait.
  void SetLevel(int level, bool applyExpensive = true);
  void RaiseLevel(bool applyExpensive = true) { SetLevel(level_ + 1 < Levels ? level_ + 1 : level_, applyExpensive); }
  void LowerLevel(bool applyExpensive = true) { SetLevel(level_ > 0 ? level_ - 1 : 0, applyExpensive); }
  int LevelCount() const { return Levels; }
  std::vector<std::string> Names() const;

  // The values of a level (clamped index) and of the current one.
  const QualityLevel& Settings(int level) const;
  const QualityLevel& Current() const { return levels_[static_cast<size_t>(level_)]; }
  // Level-of-detail cap of the current level.
  int MaximumLodLevel() const { return Current().maximumLodLevel; }
  void SetMaximumLodLevel(int lod);
  // Render scale of the current level (0.25..1; other values clamped and logged).
  void SetRenderScale(float scale);

  // Anti-aliasing in effect: the switch when set, else the level's. Samples other than 0, 2, 4, 8
  // are rounded down to one of them (logged).
  int AntiAliasing() const { return antiAliasing_.value_or(Current().antiAliasing); }
  void SetAntiAliasing(int samples);
  void ClearAntiAliasingSwitch();
  // Shadows in effect: the switch when set, else the level's.
  bool ShadowsEnabled() const { return shadows_.value_or(Current().shadows); }
  void SetShadows(bool on) { shadows_ = on; ++version_; }
  void ClearShadowsSwitch() { shadows_.reset(); ++version_; }
  float ShadowDistance() const { return ShadowsEnabled() ? Current().shadowDistance : 0.0f; }

  // Bumped by every change; with LastChangeExpensive() the front end knows what to redo.
  uint64_t Version() const { return version_; }
  bool LastChangeExpensive() const { return lastExpensive_; }
  // Bumped by the changes that may redo the costly buffers now: expensive level changes and every
  // change of the anti-aliasing switch (a player's choice is applied at once). A front end that
  // compares it with the value it last applied misses none, however many cheap changes follow.
  uint64_t ExpensiveVersion() const { return expensiveVersion_; }

 private:
  std::array<QualityLevel, Levels> levels_;
  int level_ = 5;
  std::optional<int> antiAliasing_;
  std::optional<bool> shadows_;
  uint64_t version_ = 1;
  uint64_t expensiveVersion_ = 1;
  bool lastExpensive_ = true;
};

}  // namespace engine
