#pragma once
// The game's window: SDL video, a resizable window titled "Backlot" with its drawn icon, and an
// OpenGL 3.3 core or OpenGL ES 3.0 context (libepoxy loads either). Works under X11 and under SDL's
// offscreen driver (EGL, no display).
#include "app/window/Gl.h"
#include "app/window/Sdl.h"

#include <string>

namespace backlot::window {

struct WindowSetup {
  int width = 1280;       // window size in screen points
  int height = 720;
  bool fullScreen = false;
  bool vsync = false;     // off for tests and measurements; the frame budget sleeps instead
  std::string title = "Backlot";
  GlProfile gl = DefaultGlProfile();
};

class Window {
 public:
  // False, with the reason, when SDL, the window or the context asked for (3.3 core, or ES 3.0 or
  // later) cannot be had.
  bool Open(const WindowSetup& setup, std::string* error);
  bool IsOpen() const { return static_cast<bool>(context_); }
  // The kind of context it draws with.
  GlProfile Profile() const { return profile_; }

  SDL_Window* Handle() const { return window_.get(); }
  Uint32 Id() const { return window_ ? SDL_GetWindowID(window_.get()) : 0; }
  // Size of the GL drawable in pixels, and of the window in screen points (they differ on
  // high-density displays; mouse events come in points).
  void DrawableSize(int& width, int& height) const;
  void PointSize(int& width, int& height) const;

  void Resize(int width, int height);
  void SetFullScreen(bool on);
  bool FullScreen() const;
  void AllowScreenSaver(bool allowed);
  void Swap();

 private:
  SdlSubsystem video_;
  WindowPtr window_;
  GlContext context_;
  GlProfile profile_ = GlProfile::Core;
};

}  // namespace backlot::window
