#include "app/Game.h"

#include "content/ContentFiles.h"
#include "content/Scenes.h"
#include "platform/core/Randomness.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"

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
  engine::SetDataFolder(options_.dataDir);
  int stale = engine::CleanStaleTempFiles(options_.dataDir);
  if (stale > 0) engine::log::Info("Removed {} unfinished save file(s) left by an earlier run", stale);
  if (!engine_->GetService<engine::PrefService>().OpenInFolder(options_.dataDir)) {
    *error = "cannot open the key-value store in " + options_.dataDir;
    return false;
  }
  engine_->GetService<engine::Randomness>().Seed(options_.seed);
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
  engine_->LoadScene(options_.startScene);
}

void Game::Frame(double seconds) {
  Boot();
  engine_->Frame(seconds);
}

}  // namespace backlot
