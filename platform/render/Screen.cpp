/*
 * Checks and stores the screen's values. Requests from the game raise version_, while size,
 * display mode and dpi are stored without touching it. A refused value is logged and leaves the
 * state as it was.
 */
#include "platform/render/Screen.h"

#include "platform/log/Log.h"

#include <cmath>

namespace engine {

void Screen::SetSize(int width, int height) {
  if (width < 1 || height < 1) {
    log::Error("Screen: size {}x{} is not valid; keeping {}x{}", width, height, width_, height_);
    return;
  }
  width_ = width;
  height_ = height;
}

void Screen::SetResolution(int width, int height, bool fullScreen) {
  // A bad size drops the whole request, the full-screen flag included.
  if (width < 1 || height < 1) {
    log::Error("Screen: resolution {}x{} is not valid; nothing changed", width, height);
    return;
  }
  width_ = width;
  height_ = height;
  fullScreen_ = fullScreen;
  ++version_;
}

void Screen::SetFullScreen(bool on) {
  fullScreen_ = on;
  ++version_;
}

void Screen::SetDisplayResolution(Resolution r) {
  if (r.width < 1 || r.height < 1) {
    log::Error("Screen: display resolution {}x{} is not valid", r.width, r.height);
    return;
  }
  display_ = r;
}

void Screen::SetSleepTimeout(int seconds) {
  // Both named constants are negative, so they are let through explicitly.
  if (seconds < 0 && seconds != NeverSleep && seconds != SystemSetting) {
    log::Error("Screen: sleep timeout {} is not valid", seconds);
    return;
  }
  sleepTimeout_ = seconds;
  ++version_;
}

void Screen::SetDpi(float dpi) {
  // The negated comparison also catches NaN, which fails every ordering test; infinity needs the
  // second check.
  if (!(dpi > 0.0f) || !std::isfinite(dpi)) {
    log::Error("Screen: dpi {} is not valid", dpi);
    return;
  }
  dpi_ = dpi;
}

}  // namespace engine
