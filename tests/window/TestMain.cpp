// The window tests draw on SDL's offscreen driver (EGL, no display) with a silent audio driver,
// and keep Mesa's shader cache out of the user's home.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  static backlot::window::testing::TempFolder cache;
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
