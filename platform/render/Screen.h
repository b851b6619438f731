#pragma once
// The screen (or window) the game draws to. The driver reports its real size; the game asks for
// a resolution, full screen, a sleep timeout or an orientation, and the window front end applies
// what changed (Version() moves on every request). Headless, requests take effect at once.
#include "platform/core/Engine.h"
#include "platform/math/Math.h"

#include <cstdint>

namespace engine {

enum class ScreenOrientation { LandscapeLeft, LandscapeRight, Portrait, PortraitUpsideDown, AutoRotation };

struct Resolution {
  int width = 0;
  int height = 0;
  friend bool operator==(const Resolution&, const Resolution&) = default;
};

class Screen : public Service {
 public:
  static constexpr int NeverSleep = -1;     // the screen never dims
  static constexpr int SystemSetting = -2;  // the device's own timeout

  explicit Screen(Engine&) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  Vec2 Size() const { return Vec2(static_cast<float>(width_), static_cast<float>(height_)); }
  // Driver: the drawable size in pixels. Sizes below 1 are refused (logged).
  void SetSize(int width, int height);

  // The game's request for a window size and mode.
  void SetResolution(int width, int height, bool fullScreen);
  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool on);
  // The display's own mode (desktop resolution); driver-set, 1920 x 1080 headless.
  Resolution DisplayResolution() const { return display_; }
  void SetDisplayResolution(Resolution r);

  int SleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int seconds);
  float Dpi() const { return dpi_; }
  void SetDpi(float dpi);
  ScreenOrientation Orientation() const { return orientation_; }
  void SetOrientation(ScreenOrientation o) { orientation_ = o; ++version_; }

  uint64_t Version() const { return version_; }

 private:
  int width_ = 1920, height_ = 1080;
  bool fullScreen_ = false;
  Resolution display_{1920, 1080};
  int sleepTimeout_ = SystemSetting;
  float dpi_ = 96.0f;
  ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
  uint64_t version_ = 1;
};

}  // namespace engine
