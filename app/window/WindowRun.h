#pragma once
// `backlot` without --headless: the game in a window on the real clock, or, for a playtest script
// or a screenshot, on the fixed frame time so the run repeats exactly.
#include "app/Game.h"
#include "app/Playtest.h"
#include "app/window/Gl.h"

#include <optional>
#include <string>

namespace backlot::window {

struct WindowRunOptions {
  int width = 1280;               // window size (points)
  int height = 720;
  bool fullScreen = false;
  bool vsync = false;
  GlProfile gl = DefaultGlProfile();  // the context to draw with
  std::optional<Script> script;   // run it, then quit
  std::string screenshot;         // save the frame shown at game time `screenshotAt`, then quit
  double screenshotAt = -1;
  long frames = -1;               // quit after this many frames (-1: run until quit)
  bool frameStats = false;        // print where the frame time went at the end
};

// Runs the game; returns the process exit status (scripts: their status; 2 when no window opens).
int RunWindow(GameOptions gameOptions, WindowRunOptions options);

// The per-user data folder SDL gives this game, or empty when there is none.
std::string UserDataFolder();

}  // namespace backlot::window
