/*
 * Opens the SDL window and its OpenGL context, then passes size, full-screen, screen-saver and
 * swap requests on to SDL. Open works in stages: video driver, context attributes, window,
 * context, version check. Each stage needs the one before, and the first to fail writes its reason
 * and ends the attempt. The methods that use the window test for it first, so before a successful
 * Open the sizes read 0 and the requests do nothing.
 */
#include "app/window/Window.h"

#include "app/window/Icon.h"
#include "platform/log/Log.h"

#include <string_view>

namespace backlot::window {

// `error` must not be null: every failure writes its reason through it.
bool Window::Open(const WindowSetup& setup, std::string* error) {
  video_ = SdlSubsystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (!video_) {
    *error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  // With no display SDL falls back to drawing off screen: an invisible game that never ends is
  // no use to a player, so that takes an explicit SDL_VIDEODRIVER=offscreen (tests, screenshots).
  const char* driver = SDL_GetCurrentVideoDriver();
  // The hint also reflects the SDL_VIDEODRIVER environment variable, and is null when neither is
  // set, hence the null test before the comparison.
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (driver && std::string_view(driver) == "offscreen" && !(asked && std::string_view(asked) == "offscreen")) {
    *error = "there is no display to open a window on (set DISPLAY, or SDL_VIDEODRIVER=offscreen to draw without one)";
    video_.Reset();
    return false;
  }
#ifdef BACKLOT_GLES
  if (setup.gl != GlProfile::Es) {
    *error = "this build draws with OpenGL ES only (--gl es)";
    video_.Reset();
    return false;
  }
#endif
  const bool es = setup.gl == GlProfile::Es;
  // ES 3.0 is the floor: drivers hand out the newest ES they have, which keeps 3.0's behaviour.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (setup.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_.reset(SDL_CreateWindow(setup.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, setup.width,
                                 setup.height, flags));
  if (!window_) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  const char* wanted = es ? "an OpenGL ES 3.0" : "an OpenGL 3.3 core";
  context_ = GlContext(SDL_GL_CreateContext(window_.get()));
  if (!context_) {
    *error = std::string("cannot get ") + wanted + " context: " + SDL_GetError();
    // Dropping the window along with the failed context leaves neither behind, so IsOpen() and
    // Handle() agree.
    window_.reset();
    return false;
  }
  // Versions 3.0 and later answer these; an older context leaves them at 0.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  // A context older than 3.0 raises an error on the two queries above; reading it here keeps it
  // from surfacing in a later check.
  glGetError();
  const bool gotEs = CurrentContextIsEs();
  // Versions compare as two digits: 3.3 gives 33 and 4.1 gives 41, both enough for core; ES 3.0
  // gives 30. A context that left both at 0 fails either way.
  if (gotEs != es || major * 10 + minor < (es ? 30 : 33)) {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    *error = std::string("the OpenGL driver offers ") + (version ? version : "no version") + "; the game needs " +
             (es ? "OpenGL ES 3.0" : "OpenGL 3.3 core");
    // The message is already copied from the driver's string, which needs the context; the context
    // then goes before the window it draws to.
    context_.Reset();
    window_.reset();
    return false;
  }
  profile_ = setup.gl;
  // A refused swap interval is not fatal, and is logged only if vsync was requested.
  if (SDL_GL_SetSwapInterval(setup.vsync ? 1 : 0) != 0 && setup.vsync)
    engine::log::Info("Vertical sync is not available here; the frame budget paces the game");
  if (SurfacePtr icon = MakeIcon()) SDL_SetWindowIcon(window_.get(), icon.get());
  // The desktop's version string leaves out the API's name; ES's begins with it.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  engine::log::Info("Window {}x{} with the {} context: {}{} on {}", setup.width, setup.height, GlProfileName(profile_),
                    gotEs ? "" : "OpenGL ", version, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

void Window::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_.get(), &width, &height);
}

void Window::PointSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GetWindowSize(window_.get(), &width, &height);
}

void Window::Resize(int width, int height) {
  // A zero or negative size is ignored rather than handed to SDL.
  if (window_ && width > 0 && height > 0) SDL_SetWindowSize(window_.get(), width, height);
}

void Window::SetFullScreen(bool on) {
  if (!window_) return;
  if (SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    engine::log::Error("Cannot switch full screen {}: {}", on ? "on" : "off", SDL_GetError());
}

bool Window::FullScreen() const {
  // The desktop full-screen flag contains the SDL_WINDOW_FULLSCREEN bit, so this one test covers
  // both kinds of full screen.
  return window_ && (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Window::AllowScreenSaver(bool allowed) {
  // SDL keeps this setting for the whole video subsystem, so no window is needed.
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}

void Window::Swap() {
  if (window_) SDL_GL_SwapWindow(window_.get());
}

}  // namespace backlot::window
