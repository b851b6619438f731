// The window tests draw on SDL's offscreen driver (EGL, no display) with a silent audio driver,
// and keep Mesa's shader cache out of the user's home. `--gl core|es` picks the context for the
// window and for every `backlot` run started (through BACKLOT_GL; default the build's own).
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv) {
  static backlot::window::testing::TempFolder cache;
  unsetenv("DISPLAY");
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
  ::testing::InitGoogleTest(&argc, argv);
  const char* gl = backlot::window::GlProfileName(backlot::window::DefaultGlProfile());
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gl=", 5) == 0)
      gl = argv[i] + 5;
    else if (std::strcmp(argv[i], "--gl") == 0 && i + 1 < argc)
      gl = argv[++i];
  }
  if (!backlot::window::ParseGlProfile(gl)) {
    std::cerr << "--gl takes core or es, not " << gl << "\n";
    return 2;
  }
  setenv("BACKLOT_GL", gl, 1);
  return RUN_ALL_TESTS();
}
