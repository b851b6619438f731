#pragma once
// The key-value store of the running game, hung on the engine: every write made during a frame is
// committed at the end of that frame, and the write-ahead log is folded back in the background at
// scene loads and on this thread when the store closes.
#include "platform/core/Engine.h"
#include "platform/storage/PrefStore.h"

#include <string>

namespace engine {

class PrefService : public Service {
 public:
  explicit PrefService(Engine& engine);
  ~PrefService() override;

  // Opens <folder>/prefs.db. Without a call the store works from memory only.
  bool OpenInFolder(const std::string& folder);
  PrefStore& Store() { return store_; }

 private:
  Engine& engine_;
  PrefStore store_;
  uint64_t lastSceneLoads_ = 0;
};

// The store of the current engine.
inline PrefStore& Prefs() { return Eng().GetService<PrefService>().Store(); }

}  // namespace engine
