#include "app/Game.h"

#include "content/ContentFiles.h"
#include "content/Scenes.h"
#include "platform/core/Randomness.h"
#include "platform/core/WallClock.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"
#include "settings/FrameMonitors.h"
#include "settings/Settings_Handler.h"

#include <filesystem>

namespace backlot {

Game::Game(GameOptions options) : options_(std::move(options)), engine_(std::make_unique<engine::Engine>()) {}

Game::~Game() = default;

bool Game::Setup(std::string* error) {
  if (!options_.logFile.empty() && !engine::log::SetFile(options_.logFile)) {
    *error = "cannot write the log file " + options_.logFile;
    return false;
  }
  // The content first: a refused file stops the start before anything is written.
  if (!content::LoadContent(options_.contentDir, error)) return false;
  if (options_.dataDir.empty()) {
    *error = "no data folder: pass --data-dir DIR";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(options_.dataDir, ec);
  if (ec || !std::filesystem::is_directory(options_.dataDir)) {
    *error = "cannot use the data folder " + options_.dataDir + (ec ? ": " + ec.message() : "");
    return false;
  }
  // One copy of the game per data folder: two would each keep their own copy of the store in
  // memory and overwrite each other's progress.
  std::string lockError;
  switch (dataLock_.Take(options_.dataDir, &lockError)) {
    case engine::FolderLock::Result::Taken: break;
    case engine::FolderLock::Result::HeldByAnother:
      *error = "another copy of the game is running on the data folder " + options_.dataDir;
      return false;
    case engine::FolderLock::Result::Unavailable:
      // A folder that cannot hold a lock file cannot hold the store either: this run keeps
      // everything in memory, so there is nothing another copy could overwrite.
      engine::log::Info("Game: running without a lock on the data folder: {}", lockError);
      break;
  }
  engine::SetDataFolder(options_.dataDir);
  engine::CleanStaleTempFiles(options_.dataDir);
  // A damaged store is moved aside and started over; a folder or disk that refuses leaves the game
  // on a store in memory. Both are logged there and told to the player on the next menu.
  engine_->GetService<engine::PrefService>().OpenInFolder(options_.dataDir);
  engine_->GetService<engine::Randomness>().Seed(options_.seed);
  if (!options_.clock.empty()) {
    auto start = engine::ParseClockArgument(options_.clock);
    if (!start) {
      *error = "--clock wants a local date and time YYYY-MM-DDTHH:MM:SS (e.g. 2025-03-14T09:05:30), not " + options_.clock;
      return false;
    }
    engine_->GetService<engine::WallClock>().Set(*start);
  } else {
    engine_->GetService<engine::WallClock>().Set(options_.headless ? engine::WallClock::kDefaultStart
                                                                   : engine::SystemLocalTime());
  }
  engine_->GetService<engine::Input>();
  engine_->GetService<engine::Application>();
  engine_->GetService<engine::ads::AdNetwork>().SetFill(options_.ads != "none");
  content::RegisterScenes(*engine_);
  if (!engine_->HasScene(options_.startScene)) {
    *error = "no scene named '" + options_.startScene + "'";
    return false;
  }
  return true;
}

void Game::Boot() {
  if (booted_) return;
  booted_ = true;
  ApplyStoredRenderChoices();  // the first frame is drawn with the player's anti-aliasing and shadows
  engine_->LoadScene(options_.startScene);
  EnsureStartupMonitors();
}

void Game::Frame(double seconds) {
  Boot();
  engine_->Frame(seconds);
}

}  // namespace backlot
