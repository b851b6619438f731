/*
 * Runs the game in a window, from checking the options to the exit status. RunWindow sets up the
 * Game, opens a FrontEnd on it, then takes one of three paths: a playtest script, a screenshot at
 * a given game time, or the player's loop on the steady clock. All of them advance the game
 * through FrontEnd::Frame. For scripts, WindowDriver turns the runner's clicks, keys and fingers
 * into input pushed to that same FrontEnd.
 */
#include "app/window/WindowRun.h"

#include "app/window/FrontEnd.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/render/Quality.h"
#include "platform/system/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/UIRect.h"
#include "settings/FrameMonitors.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace backlot::window {

namespace {

// Scripts through the window: every frame is a real one, and clicks and keys arrive as window
// events at the place a player would touch.
class WindowDriver : public PlaytestDriver {
 public:
  explicit WindowDriver(FrontEnd& front) : front_(front) {}

  void Frame(Game&) override { front_.Frame(FrameTime()); }

  // Returns an empty string when the click was delivered, otherwise the reason it could not be.
  // The checks run from the button's own state to what lies over it, so the message names the
  // first obstacle.
  std::string Click(Game& game, engine::Button& button) override {
    std::string path = button.Owner() ? button.Owner()->Path() : "?";
    if (!button.IsLive()) return "button " + path + " is not active";
    if (!button.IsInteractable()) return "button " + path + " is not interactable";
    auto* rect = button.Owner()->Get<engine::UIRect>();
    engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
    if (!rect || !canvas) return "button " + path + " has no rectangle on a canvas to click on";
    auto& events = game.GetEngine().GetService<engine::EventSystem>();
    engine::Vec2 screen = front_.Metrics().PixelSize();
    // The event system has to know the current pixel size before the canvas position is worked out
    // and hit-tested against it.
    events.SetScreenSize(screen);
    engine::Vec2 at = canvas->CanvasToScreen(rect->WorldRect().Center(), screen);
    // Whole window points, as the mouse reports them.
    engine::Vec2 points = front_.Metrics().PointsFromPixels(at);
    // Rounding down to whole points can move the spot: with two pixels to a point, pixel 301 is
    // point 150.5, becomes 150, and is tested and clicked at pixel 300.
    at = front_.Metrics().PixelsFromPoints(std::floor(points.x), std::floor(points.y));
    if (front_.AdvertAt(at) != AdvertHit::Game)
      return fmt::format("button {} is covered at ({:.0f}, {:.0f}) by the full-screen advert", path, at.x, at.y);
    engine::UIHit hit = events.HitTest(at, screen);
    // Only a hit on this very button counts; another button or a plain graphic on top makes the
    // click fail with its path.
    if (hit.target.Get() != &button) {
      engine::SceneObject* over = hit.object.Get();
      return fmt::format("button {} is covered at ({:.0f}, {:.0f}) by {}", path, at.x, at.y,
                         over ? over->Path() : std::string("nothing that takes taps"));
    }
    // The press gets a frame of its own, so the game sees the button held before the release
    // arrives. The release is only pushed here and waits for the next frame. If the press made the
    // game quit, no release is sent.
    front_.PushMouse(at, true);
    Frame(game);
    if (game.Quit()) return {};
    front_.PushMouse(at, false);
    return {};
  }

  void Key(Game&, engine::Key key, bool down) override { front_.PushKey(key, down); }

  void Finger(Game&, FingerAction action, int id, engine::Vec2 pixels) override {
    front_.PushFinger(action == FingerAction::Down ? SDL_FINGERDOWN : action == FingerAction::Move ? SDL_FINGERMOTION : SDL_FINGERUP,
                      id, pixels);
  }

  std::string Screenshot(Game&, const std::string& file) override {
    std::string error;
    if (!front_.SaveScreenshot(file, &error)) return "screenshot " + file + ": " + error;
    return {};
  }

 private:
  FrontEnd& front_;
};

// The totals are in seconds, so 0.5 s of logic over 250 frames prints as 2.000 ms; the slowest
// frame is a single value and is not divided. Zero frames returns early, before the division.
void PrintSplit(const FrontEnd& front, int width, int height) {
  const FrameSplit& s = front.Split();
  if (s.frames == 0) {
    std::cout << "frame split: too few frames to measure\n";
    return;
  }
  double n = static_cast<double>(s.frames);
  std::cout << fmt::format("frame split at {}x{} over {} frames: logic {:.3f} ms (slowest {:.3f} ms), render submit {:.3f} ms, swap {:.3f} ms\n",
                           width, height, s.frames, 1000.0 * s.logic / n, 1000.0 * s.logicMax, 1000.0 * s.render / n,
                           1000.0 * s.swap / n)
            << std::flush;
}

}  // namespace

std::string UserDataFolder() {
  char* path = SDL_GetPrefPath("Backlot", "Backlot");
  if (!path) return {};
  std::string folder(path);
  // SDL allocated the path, so it is copied first and then given back with SDL_free.
  SDL_free(path);
  return folder;
}

// Both options arrive by value because the data folder is filled in and the script moved out. A
// script takes precedence over a screenshot, and either over the player's loop. Failures before
// the game starts running return 2.
int RunWindow(GameOptions gameOptions, WindowRunOptions options) {
  if (gameOptions.dataDir.empty()) {
    gameOptions.dataDir = UserDataFolder();
    if (gameOptions.dataDir.empty()) {
      std::cerr << "backlot: no per-user data folder (neither XDG_DATA_HOME nor HOME is set): pass --data-dir DIR\n";
      return 2;
    }
  }
  // A negative time means none was given; the file and the time are accepted only together.
  if (!options.screenshot.empty() && options.screenshotAt < 0) {
    std::cerr << "backlot: --screenshot needs --at SECONDS\n";
    return 2;
  }
  if (options.screenshot.empty() && options.screenshotAt >= 0) {
    std::cerr << "backlot: --at needs --screenshot FILE\n";
    return 2;
  }
  Game game(gameOptions);
  std::string error;
  if (!game.Setup(&error)) {
    std::cerr << "backlot: " << error << "\n";
    return 2;
  }
  // Declared after `game`, so it is destroyed first, while the game it was built on still exists.
  FrontEnd front(game);
  WindowSetup setup;
  setup.width = options.width;
  setup.height = options.height;
  setup.fullScreen = options.fullScreen;
  setup.vsync = options.vsync;
  setup.gl = options.gl;
  if (!front.Open(setup, &error)) {
    engine::log::Error("No window: {}", error);
    std::cerr << "backlot: " << error << " (try --headless)\n";
    return 2;
  }
  // Every return after the window opens goes through here, so the frame split is printed for
  // failed runs too.
  auto finish = [&](int status) {
    if (options.frameStats) PrintSplit(front, front.Metrics().pixelWidth, front.Metrics().pixelHeight);
    return status;
  };

  // Scripts and screenshots run on the fixed frame time: the same input gives the same frames.
  if (options.script) {
    WindowDriver driver(front);
    PlaytestRunner runner(game, std::move(*options.script), &driver);
    return finish(runner.Run());
  }
  if (!options.screenshot.empty()) {
    // With a time of 5, the wait is given up once real time passes 65 s.
    const double at = options.screenshotAt;
    // Stops waiting for game time that does not come (a time scale of 0) after a minute of clock.
    const double realLimit = at + 60.0;
    engine::Engine& e = game.GetEngine();
    for (;;) {
      front.Frame(gameOptions.frameTime);
      // Summed frame times can land a hair under the target, and the small margin avoids an extra
      // frame then. The test follows the frame, so even a time of 0 has a picture to save.
      if (e.GetTime().GameTime() + 1e-6 >= at) break;
      if (game.Quit()) {
        std::cerr << "backlot: the game quit before " << at << " s of game time; nothing saved\n";
        return finish(1);
      }
      // Giving up still saves the current frame, and the run counts as a success if that works.
      if (e.GetTime().RealTime() > realLimit) {
        engine::log::Error("Game time stood at {} s; saving the screenshot now", e.GetTime().GameTime());
        break;
      }
    }
    if (!front.SaveScreenshot(options.screenshot, &error)) {
      std::cerr << "backlot: " << error << "\n";
      return finish(1);
    }
    return finish(0);
  }

  // A player's run: nothing takes screenshots, so the frames are drawn straight on the window.
  front.SetKeepFrames(false);
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  auto& app = game.GetEngine().GetService<engine::Application>();
  auto& quality = game.GetEngine().GetService<engine::Quality>();
  FrameRateLog perSecond;  // --frame-stats: each second's frames and quality level as the run goes
  // A negative count runs until the game quits; 0 draws nothing.
  for (long i = 0; options.frames < 0 || i < options.frames; ++i) {
    auto now = Clock::now();
    double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    // The first frame has no earlier one to measure from, so it advances by 0.
    front.Frame(i == 0 ? 0.0 : seconds);
    if (options.frameStats)
      if (auto line = perSecond.Frame(game.GetEngine().GetTime().RealTime(), quality.Level())) std::cout << *line << "\n" << std::flush;
    if (game.Quit()) break;
    // Sleep out the rest of the frame budget when the game sets a target frame rate.
    if (int fps = app.TargetFrameRate(); fps > 0) {
      // The deadline counts from the start of the frame, so work is part of the budget: at 50 fps
      // a frame that took 12 ms sleeps about 8 ms. After an overlong frame the deadline has passed
      // and the sleep returns at once.
      auto deadline = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      std::this_thread::sleep_until(deadline);
    }
  }
  return finish(0);
}

}  // namespace backlot::window
