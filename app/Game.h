#pragma once
// One run of the game: the engine with its services set up from the command line, the scenes
// registered, and the start scene loaded on the first frame. Both drivers (window, headless)
// own one of these.
#include "platform/core/Engine.h"
#include "platform/storage/Files.h"
#include "shell/SceneNames.h"

#include <cstdint>
#include <memory>
#include <string>

namespace backlot {

struct GameOptions {
  bool headless = false;
  std::string dataDir;              // required headless; the window build defaults to the user folder
  std::string startScene = kSplashScene;
  double frameTime = 0.0166667;     // headless seconds per frame
  uint64_t seed = 1;
  std::string ads = "fill";         // simulated ad network: fill | none
  std::string logFile;
  std::string contentDir;           // a designer's folder of content files; empty: the built-in copies
  std::string clock;                // --clock "yyyy-MM-ddTHH:mm:ss"; empty: a fixed date headless, the system's in a window
};

class Game {
 public:
  explicit Game(GameOptions options);
  ~Game();

  // Reads the content files (from --content-dir, else built in), opens the data folder (locked
  // for this process: a second copy on the same folder is refused) and the store, registers every
  // scene. False with a message on failure (a refused content file: the file, the entry and the
  // member). A store that will not open does not stop the start: see PrefService::OpenInFolder.
  bool Setup(std::string* error);
  // Loads the start scene (once). Called by the first frame if nobody did before.
  void Boot();
  bool Booted() const { return booted_; }
  // One frame of `seconds` (the headless frame time unless given).
  void Frame(double seconds);
  void Frame() { Frame(options_.frameTime); }
  bool Quit() const { return engine_->QuitRequested(); }

  engine::Engine& GetEngine() { return *engine_; }
  const GameOptions& Options() const { return options_; }

 private:
  GameOptions options_;
  engine::FolderLock dataLock_;  // before the engine: released after the store has closed
  std::unique_ptr<engine::Engine> engine_;
  bool booted_ = false;
};

}  // namespace backlot
