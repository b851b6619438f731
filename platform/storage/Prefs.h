#pragma once
// The key-value store of the running game, hung on the engine: every write made during a frame is
// committed at the end of that frame, and the write-ahead log is folded back in the background at
// scene loads, within a second of any commit, and on this thread when the store closes.
#include "platform/core/Engine.h"
#include "platform/storage/PrefStore.h"

#include <string>

namespace engine {

// Where the game's store lives after OpenInFolder.
enum class StoreState {
  Memory,      // not opened yet, or the folder or disk refused: nothing the player does is kept
  OnDisk,      // prefs.db opened as it was
  StartedOver  // prefs.db was damaged: moved aside (never deleted) and a fresh store started
};

class PrefService : public Service {
 public:
  explicit PrefService(Engine& engine);
  ~PrefService() override;

  // Opens <folder>/prefs.db. A damaged store is moved to prefs.db.damaged-<date> and a fresh one
  // started; a folder or disk that refuses leaves the game on a store in memory. Either way one
  // error line says what happened and MenuNotice() has the words for the player. True when the
  // store is on disk (as it was or started over).
  bool OpenInFolder(const std::string& folder);
  PrefStore& Store() { return store_; }
  StoreState State() const { return state_; }
  // Where the damaged store was moved (StartedOver), else empty.
  const std::string& MovedAside() const { return movedAside_; }

  // What the next menu tells the player about the store, empty for nothing. The store that started
  // over is told once; a store in memory on every menu, since every menu's progress is lost.
  std::string TakeMenuNotice();

 private:
  Engine& engine_;
  PrefStore store_;
  uint64_t lastSceneLoads_ = 0;
  StoreState state_ = StoreState::Memory;
  std::string movedAside_;
  std::string notice_;
};

// The player's words for a store that had to start over, and for one that cannot keep anything.
inline constexpr const char* kStoreStartedOverNotice =
    "Your saved progress could not be read. It was put aside and a new save was started.";
inline constexpr const char* kStoreInMemoryNotice =
    "Progress cannot be saved on this device: it will not be kept when the game closes.";

// The store of the current engine.
inline PrefStore& Prefs() { return Eng().GetService<PrefService>().Store(); }

}  // namespace engine
