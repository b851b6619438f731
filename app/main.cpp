// backlot: the game. In a window (SDL2 + OpenGL) or headless with a virtual clock, optionally
// running a playtest script.
#include "app/Game.h"
#include "app/Playtest.h"
#include "app/PlaytestCommands.h"
#include "platform/audio/BuiltInClips.h"
#include "platform/log/Log.h"
#include "platform/render/Screen.h"
#include "platform/ui/EventSystem.h"
#ifdef BACKLOT_WINDOW_BUILD
#include "app/window/WindowRun.h"
#endif

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {

// The built-in sounds are kept in the data folder's cache and built on workers from the splash on.
void SetUpClipCache(const std::string& dataDir) {
  // Both callers make sure the folder is not empty first: an empty one would give the relative
  // path cache/clips under the current directory.
  engine::BuiltInClips::Instance().Configure((std::filesystem::path(dataDir) / "cache" / "clips").string(), true);
}

#ifndef BACKLOT_WINDOW_BUILD
// This program has no window or audio stack, so `--headless` and `--version` load none: a window
// run becomes the window build next to it, with the same arguments.
int RunWindowBuild(char** argv) {
  // The overload with an error code does not throw; if the link cannot be read, argv[0] stands in
  // for it.
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The link gives the program's real location, so the sibling is found even when the program was
  // started through a symlink or from PATH, which execv does not search.
  const std::string window = ((ec ? std::filesystem::path(argv[0]) : self).parent_path() / "backlot-window").string();
  ::execv(window.c_str(), argv);
  // Reached only when execv fails: on success the new program replaces this process and never
  // returns here.
  std::cerr << "backlot: cannot start the window build " << window << ": " << std::strerror(errno) << "\n";
  return 2;
}
#endif

}  // namespace

// Exit codes: 2 for bad arguments, an unreadable script or a failed set-up, 0 for a plain headless
// run that ends; window and script runs return the code of their own runner.
int main(int argc, char** argv) {
  CLI::App cli{"Backlot: a garage of cars, parking missions, stunt courses and a city to drive in."};
  cli.set_version_flag("--version", std::string("backlot 0.1.0"));
  backlot::GameOptions options;
  std::string script;
  // -1 means no limit. The check after parsing refuses negative numbers, so a user cannot ask for
  // it by hand.
  long frames = -1;
  std::string screenshot;
  double screenshotAt = -1;
  cli.add_flag("--headless", options.headless, "run without a window; every frame advances the clock by --frame-time");
  cli.add_option("--data-dir", options.dataDir, "the persistent data folder (store, save files); required with --headless");
  cli.add_option("--script", script, "run a playtest script, then quit");
  cli.add_option("--start-scene", options.startScene, "start in this scene instead of the splash");
  // CLI11's positive-number check lets "nan" and "inf" through.
  const CLI::Validator finitePositive(
      [](std::string& text) -> std::string {
        double v = 0;
        // Written as !(v > 0) because every comparison with NaN is false, so NaN is refused along
        // with 0 and negatives; infinity fails the upper bound.
        if (!backlot::playtest::ParseDouble(text, v) || !(v > 0) || v > backlot::playtest::kLongestWait)
          return fmt::format("a frame time is a number of seconds above 0 and at most {:.0f}, not {}",
                             backlot::playtest::kLongestWait, text);
        // To CLI11 an empty string means the value is accepted; any other text is the error it
        // reports.
        return {};
      },
      "SECONDS");
  cli.add_option("--frame-time", options.frameTime, "headless frame time in seconds")->check(finitePositive);
  cli.add_option("--seed", options.seed, "seed for every random choice");
  cli.add_option("--clock", options.clock,
                 "the game's wall clock starts at this local date and time, YYYY-MM-DDTHH:MM:SS (headless default "
                 "2025-01-01T12:00:00; the window: the system clock)");
  cli.add_option("--ads", options.ads, "the simulated ad network fills every request or none")
      ->check(CLI::IsMember({"fill", "none"}));
  cli.add_option("--content-dir", options.contentDir,
                 "read the content files (the designers' JSON) from DIR instead of the built-in copies; a file missing "
                 "from DIR keeps its built-in copy");
  cli.add_option("--log", options.logFile, "also write the engine log to FILE");
  // Read as text: CLI11 takes a number too large for a long as a huge count that runs forever.
  std::string framesText;
  cli.add_option("--frames", framesText, "quit after N frames (without --script)");
  cli.add_option("--screenshot", screenshot, "window build: save the frame shown at --at seconds as PNG, then quit");
  cli.add_option("--at", screenshotAt, "game time of the screenshot in seconds");
  std::string windowSize = "1280x720";
  bool fullScreen = false, vsync = false, frameStats = false;
  cli.add_option("--size", windowSize, "the screen size WIDTHxHEIGHT in screen points, of the window and of the headless screen model (default 1280x720)");
  cli.add_flag("--full-screen", fullScreen, "window build: start in full screen");
  cli.add_flag("--vsync", vsync, "window build: wait for the display's refresh on every frame");
  std::string gl;
  cli.add_option("--gl", gl, "window build: draw with an OpenGL 3.3 core context or an OpenGL ES 3 one (default core; also read from BACKLOT_GL)")->check(CLI::IsMember({"core", "es"}))->envname("BACKLOT_GL");
  cli.add_flag("--frame-stats", frameStats, "window build: print each second's frames and quality level, and where the frame time went (logic, render, swap) at the end");
  // --help and --version also arrive here as exceptions. exit() prints their text and gives 0 for
  // them, and every real error code becomes 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e) == 0 ? 0 : 2;
  }

  // An empty text means the option was not given and leaves the limit at -1; 0 is accepted, and a
  // headless run then plays no frame.
  if (!framesText.empty() && (!backlot::playtest::ParseLong(framesText, frames) || frames < 0)) {
    std::cerr << fmt::format("backlot: --frames wants a whole number of frames from 0 to {}, not {}\n", LONG_MAX, framesText);
    return 2;
  }
  int width = 0, height = 0;
  // Both numbers must be read: "1280" alone fills one and is refused. This is checked in either
  // mode, as the headless screen model uses the size too.
  if (std::sscanf(windowSize.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1) {
    std::cerr << "backlot: --size wants WIDTHxHEIGHT, e.g. 1280x720, not " << windowSize << "\n";
    return 2;
  }

  if (!options.headless) {
#ifndef BACKLOT_WINDOW_BUILD
    // The arguments have passed the checks above by now, so mistakes in them are reported without
    // starting the other program, which parses the same argv again.
    return RunWindowBuild(argv);
#else
    if (options.dataDir.empty()) options.dataDir = backlot::window::UserDataFolder();
    // If the user folder cannot be found either, the run goes on without a configured clip cache.
    if (!options.dataDir.empty()) SetUpClipCache(options.dataDir);
    backlot::window::WindowRunOptions run;
    run.width = width;
    run.height = height;
    run.fullScreen = fullScreen;
    run.vsync = vsync;
    // The option's check lets only "core" and "es" through, so the result is dereferenced
    // untested; a name added there must also be known to ParseGlProfile.
    if (!gl.empty()) run.gl = *backlot::window::ParseGlProfile(gl);
    run.frames = frames;
    run.frameStats = frameStats;
    run.screenshot = screenshot;
    run.screenshotAt = screenshotAt;
    // Loaded before the window opens, so a bad script ends the run with a message and no window.
    if (!script.empty()) {
      std::string error;
      run.script = backlot::LoadScript(script, &error);
      if (!run.script) {
        std::cerr << "backlot: " << error << "\n";
        return 2;
      }
    }
    return backlot::window::RunWindow(options, std::move(run));
#endif
  }
  if (options.dataDir.empty()) {
    std::cerr << "backlot: --headless needs --data-dir DIR\n";
    return 2;
  }
  // Only a note in the log: the run goes on and its exit code is unaffected.
  if (!screenshot.empty()) engine::log::Info("Screenshot {} skipped: no window in a headless run", screenshot);

  std::optional<backlot::Script> parsed;
  if (!script.empty()) {
    std::string error;
    parsed = backlot::LoadScript(script, &error);
    if (!parsed) {
      std::cerr << "backlot: " << error << "\n";
      return 2;
    }
  }

  // Configured before the game exists, so no clip can be asked for before the cache folder is
  // known.
  SetUpClipCache(options.dataDir);
  backlot::Game game(options);
  std::string error;
  if (!game.Setup(&error)) {
    std::cerr << "backlot: " << error << "\n";
    return 2;
  }
  // The headless screen model has the size a window would have.
  game.GetEngine().GetService<engine::Screen>().SetSize(width, height);
  // The event system keeps a screen size of its own; both must be given the same one, or pointer
  // positions and layout would disagree.
  game.GetEngine().GetService<engine::EventSystem>().SetScreenSize(engine::Vec2(width, height));
  if (parsed) {
    // The runner drives the frames from here, so --frames has no effect on a script run.
    backlot::PlaytestRunner runner(game, std::move(*parsed));
    return runner.Run();
  }
  // With -1 this runs until the game quits. Quit is asked after the frame, so the frame that
  // requests it is still completed.
  for (long i = 0; frames < 0 || i < frames; ++i) {
    game.Frame();
    if (game.Quit()) break;
  }
  return 0;
}
