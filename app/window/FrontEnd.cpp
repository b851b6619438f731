#include "app/window/FrontEnd.h"

#include "platform/core/Engine.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/Quality.h"
#include "platform/render/Screen.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/sdk/AppLifecycle.h"
#include "platform/system/Application.h"
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace backlot::window {

namespace {
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

FrontEnd::FrontEnd(Game& game) : game_(game) {}

FrontEnd::~FrontEnd() {
  audio_.Close();
  game_.GetEngine().GetService<engine::Application>().SetUrlOpener(nullptr);
}

bool FrontEnd::Open(const WindowSetup& setup, std::string* error) {
  if (!window_.Open(setup, error)) return false;
  engine::Engine& e = game_.GetEngine();
  input_ = std::make_unique<InputBridge>(e);
  controllers_ = SdlSubsystem(SDL_INIT_GAMECONTROLLER);
  if (!controllers_) engine::log::Info("Game controllers are not available: {}", SDL_GetError());
  input_->OpenControllers();
  sensors_ = SdlSubsystem(SDL_INIT_SENSOR);
  input_->OpenSensors();
  if (!scene_.Init()) engine::log::Error("The scene shaders failed; only the interface is drawn");
  if (!ui_.Init()) engine::log::Error("The interface shader failed; the interface is not drawn");
  audio_.Open();

  e.GetService<engine::Application>().SetUrlOpener([](const std::string& url) {
    // SDL starts the desktop's opener itself and reports success even when none exists.
    bool ok = SDL_OpenURL(url.c_str()) == 0;
    if (ok)
      engine::log::Info("Handed the link to the system: {}", url);
    else
      engine::log::Error("The system would not take the link {}: {}", url, SDL_GetError());
    return ok;
  });
  SDL_DisplayMode mode;
  auto& screen = e.GetService<engine::Screen>();
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
    screen.SetDisplayResolution(engine::Resolution{mode.w, mode.h});
  float dpi = 0;
  if (SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi > 0) screen.SetDpi(dpi);
  UpdateMetrics();
  screenVersion_ = screen.Version();
  sleepTimeout_ = screen.SleepTimeout();
  return true;
}

void FrontEnd::UpdateMetrics() {
  window_.PointSize(metrics_.pointWidth, metrics_.pointHeight);
  window_.DrawableSize(metrics_.pixelWidth, metrics_.pixelHeight);
  if (metrics_.pixelWidth < 1 || metrics_.pixelHeight < 1) return;  // minimised
  engine::Engine& e = game_.GetEngine();
  e.GetService<engine::Screen>().SetSize(metrics_.pixelWidth, metrics_.pixelHeight);
  e.GetService<engine::EventSystem>().SetScreenSize(metrics_.PixelSize());
}

void FrontEnd::ApplyScreen() {
  auto& screen = game_.GetEngine().GetService<engine::Screen>();
  if (screen.Version() != screenVersion_) {
    screenVersion_ = screen.Version();
    if (screen.FullScreen() != window_.FullScreen()) window_.SetFullScreen(screen.FullScreen());
    if (!screen.FullScreen() && (screen.Width() != metrics_.pixelWidth || screen.Height() != metrics_.pixelHeight)) {
      // The game asks in pixels; the window is sized in points.
      long w = static_cast<long>(screen.Width()) * metrics_.pointWidth / std::max(metrics_.pixelWidth, 1);
      long h = static_cast<long>(screen.Height()) * metrics_.pointHeight / std::max(metrics_.pixelHeight, 1);
      window_.Resize(static_cast<int>(w), static_cast<int>(h));
    }
  }
  if (!sleepApplied_ || screen.SleepTimeout() != sleepTimeout_) {
    sleepApplied_ = true;
    sleepTimeout_ = screen.SleepTimeout();
    window_.AllowScreenSaver(sleepTimeout_ != engine::Screen::NeverSleep);
  }
  UpdateMetrics();
}

void FrontEnd::WindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      input_->ReleaseAll();
      focused_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: minimised_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: minimised_ = false; break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: UpdateMetrics(); break;
    default: break;
  }
  // Leaving the window is the desktop's way of switching to another app. Only changes are passed
  // on, so a script's own pause and resume are not undone by a stray window event.
  bool away = !focused_ || minimised_;
  if (away == away_) return;
  away_ = away;
  engine::log::Info("The window {}: the game {}", away ? "lost the player" : "has the player back",
                    away ? "goes to the background" : "comes back to the foreground");
  game_.GetEngine().GetService<engine::AppLifecycle>().SetInBackground(away);
}

void FrontEnd::PumpEvents() {
  engine::Engine& e = game_.GetEngine();
  auto* network = e.FindService<engine::ads::AdNetwork>();
  // A full-screen advert that just went up takes the screen: a press the game had under way is
  // dropped, so letting go over the advert clicks nothing of the game's.
  bool advertUp = network && network->FullScreen().has_value();
  if (advertUp && !advertUp_) input_->ReleasePointers();
  advertUp_ = advertUp;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (network && adverts_.Handle(event, metrics_, *network)) continue;
    switch (event.type) {
      case SDL_QUIT: e.Quit(); break;
      case SDL_WINDOWEVENT: WindowEvent(event.window); break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERFOREGROUND: {
        // Phones say so directly.
        SDL_WindowEvent w{};
        w.event = event.type == SDL_APP_WILLENTERBACKGROUND ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
        WindowEvent(w);
        break;
      }
      case SDL_APP_LOWMEMORY: e.GetService<engine::AppLifecycle>().ReportLowMemory(); break;
      case SDL_KEYDOWN:
        // F11 and Alt+Enter switch full screen through the Screen service, as the game would.
        if (!event.key.repeat && (event.key.keysym.sym == SDLK_F11 ||
                                  (event.key.keysym.sym == SDLK_RETURN && (event.key.keysym.mod & KMOD_ALT)))) {
          auto& screen = e.GetService<engine::Screen>();
          screen.SetFullScreen(!screen.FullScreen());
          break;
        }
        input_->Handle(event, metrics_);
        break;
      default: input_->Handle(event, metrics_); break;
    }
  }
}

AdvertHit FrontEnd::AdvertAt(engine::Vec2 pixels) {
  auto* network = game_.GetEngine().FindService<engine::ads::AdNetwork>();
  return network ? HitAdvert(*network, pixels, metrics_.pixelWidth, metrics_.pixelHeight) : AdvertHit::Game;
}

void FrontEnd::EnsureTargets() {
  auto& quality = game_.GetEngine().GetService<engine::Quality>();
  // The samples change with an expensive level change or the player's anti-aliasing choice; the
  // render scale with any change, as a window resize would.
  int wanted = samples_;
  if (samples_ < 0 || quality.ExpensiveVersion() != expensiveVersion_)
    wanted = quality.AntiAliasing() > 1 ? quality.AntiAliasing() : 0;
  expensiveVersion_ = quality.ExpensiveVersion();
  const int w = metrics_.pixelWidth, h = metrics_.pixelHeight;
  const float scale = std::clamp(quality.Current().renderScale, 0.25f, 1.0f);
  const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  if (sw == w && sh == h)
    scaled_.Reset();
  else if (scaled_.Width() != sw || scaled_.Height() != sh || !scaled_.Valid())
    scaled_.Create(sw, sh, 0, true);
  if (wanted != samples_ || (wanted > 0 && (msaa_.Width() != sw || msaa_.Height() != sh))) {
    msaa_.Reset();
    if (wanted > 0) {
      GLint most = 0;
      glGetIntegerv(GL_MAX_SAMPLES, &most);
      int samples = std::min(wanted, static_cast<int>(most));
      // The driver may offer fewer: the most it has, down to none.
      while (samples > 1 && !msaa_.Create(sw, sh, samples, true)) {
        engine::log::Error("Multisampling x{} is not available; trying x{}", samples, samples / 2);
        samples /= 2;
      }
    }
    samples_ = wanted;
  }
  if (!OwnFinishedTarget())
    resolved_.Reset();
  else if (resolved_.Width() != w || resolved_.Height() != h || !resolved_.Valid())
    resolved_.Create(w, h, 0, true);
}

bool FrontEnd::OwnFinishedTarget() const {
  // ES resolves a multisampled target only into one of the same format, which the window's own
  // buffer need not have: there the scene is resolved into a target of ours, then copied.
  return keepFrames_ || (msaa_.Valid() && window_.Profile() == GlProfile::Es);
}

void FrontEnd::Render() {
  if (metrics_.pixelWidth < 1 || metrics_.pixelHeight < 1) return;
  EnsureTargets();
  const bool own = OwnFinishedTarget();
  if (own && !resolved_.Valid()) return;
  engine::Engine& e = game_.GetEngine();
  const int w = metrics_.pixelWidth, h = metrics_.pixelHeight;
  // The finished frame: kept in its own target for screenshots, else drawn on the window itself
  // (a copy of the whole picture less each frame, and no copying program to build at the start).
  const GLuint finished = own ? resolved_.Framebuffer() : 0;
  // With no camera there is nothing to smooth or to stretch: the interface alone draws at full size.
  const bool scene = !engine::Camera::AllLive().empty();
  const bool stretched = scene && scaled_.Valid();
  const GLuint drawn = stretched ? scaled_.Framebuffer() : finished;
  const int sw = stretched ? scaled_.Width() : w, sh = stretched ? scaled_.Height() : h;
  if (scene && msaa_.Valid()) {
    scene_.Draw(e, msaa_.Framebuffer(), sw, sh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else {
    scene_.Draw(e, drawn, sw, sh);
  }
  if (stretched) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scaled_.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, finished);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  sceneWidth_ = scene ? sw : 0;
  glBindFramebuffer(GL_FRAMEBUFFER, finished);
  ui_.Draw(e, w, h);
  if (own) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved_.Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  CheckGl("frame");
}

void FrontEnd::Frame(double seconds) {
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  ApplyScreen();
  PumpEvents();
  game_.Frame(seconds);
  audio_.Sync(game_.GetEngine());
  auto t1 = Clock::now();
  Render();
  auto t2 = Clock::now();
  window_.Swap();
  auto t3 = Clock::now();
  ++shown_;
  if (shown_ > warmUp_) {
    ++split_.frames;
    split_.logic += Seconds(t1 - t0);
    split_.logicMax = std::max(split_.logicMax, Seconds(t1 - t0));
    split_.render += Seconds(t2 - t1);
    split_.swap += Seconds(t3 - t2);
  }
}

Picture FrontEnd::LastFrame() {
  if (!keepFrames_) return Picture();
  return ReadFramebuffer(resolved_.Framebuffer(), resolved_.Width(), resolved_.Height());
}

void FrontEnd::SetKeepFrames(bool keep) { keepFrames_ = keep; }

bool FrontEnd::SaveScreenshot(const std::string& file, std::string* error) {
  if (!keepFrames_) {
    *error = "this run keeps no frames for screenshots";
    return false;
  }
  if (shown_ == 0) {
    *error = "no frame has been shown yet";
    return false;
  }
  if (!SavePng(LastFrame(), file, error)) return false;
  engine::log::Info("Screenshot saved to {}", file);
  return true;
}

void FrontEnd::PushMouseMove(engine::Vec2 pixels) {
  engine::Vec2 p = metrics_.PointsFromPixels(pixels);
  SDL_Event e{};
  e.motion.type = SDL_MOUSEMOTION;
  e.motion.windowID = window_.Id();
  e.motion.which = 0;
  e.motion.x = static_cast<Sint32>(p.x);
  e.motion.y = static_cast<Sint32>(p.y);
  SDL_PushEvent(&e);
}

void FrontEnd::PushMouse(engine::Vec2 pixels, bool down) {
  PushMouseMove(pixels);
  engine::Vec2 p = metrics_.PointsFromPixels(pixels);
  SDL_Event e{};
  e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = window_.Id();
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(p.x);
  e.button.y = static_cast<Sint32>(p.y);
  SDL_PushEvent(&e);
}

void FrontEnd::PushKey(engine::Key key, bool down) {
  SDL_Event e{};
  e.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = window_.Id();
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = SdlFromKey(key);
  e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
  SDL_PushEvent(&e);
}

void FrontEnd::PushFinger(Uint32 type, SDL_FingerID finger, engine::Vec2 pixels) {
  // SDL gives fingers as fractions of the window, y down.
  const float x = pixels.x / static_cast<float>(std::max(metrics_.pixelWidth, 1));
  const float y = 1.0f - pixels.y / static_cast<float>(std::max(metrics_.pixelHeight, 1));
  SDL_Event e{};
  e.tfinger.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = std::clamp(x, 0.0f, 1.0f);
  e.tfinger.y = std::clamp(y, 0.0f, 1.0f);
  e.tfinger.pressure = type == SDL_FINGERUP ? 0.0f : 1.0f;
  e.tfinger.windowID = window_.Id();
  SDL_PushEvent(&e);
}

}  // namespace backlot::window
