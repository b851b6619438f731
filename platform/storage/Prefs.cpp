#include "platform/storage/Prefs.h"

#include <filesystem>

namespace engine {

PrefService::PrefService(Engine& engine) : engine_(engine) {
  engine.AddHook(FramePhase::End, [this] {
    store_.Flush();
    if (engine_.SceneLoadCount() != lastSceneLoads_) {
      lastSceneLoads_ = engine_.SceneLoadCount();
      store_.CheckpointInBackground();  // fold the log back off the game's thread
    }
  });
}

PrefService::~PrefService() { store_.Close(); }

bool PrefService::OpenInFolder(const std::string& folder) {
  return store_.Open((std::filesystem::path(folder) / "prefs.db").string());
}

}  // namespace engine
