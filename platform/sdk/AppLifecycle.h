#pragma once
// The phone's side of the application's life. The game is paused while the player is away in
// another app (the background) and while a full-screen advert covers it; it is told each time
// that changes, and separately each time it goes to the background or comes back. Both kinds of
// notice arrive on the main thread through the SDK queue, in the order the changes happened.
#include "platform/core/Engine.h"
#include "platform/sdk/Event.h"

namespace engine {

class MainThreadQueue;

class AppLifecycle : public Service {
 public:
  explicit AppLifecycle(Engine& engine);

  // The player leaves for another app / comes back (script `app pause|resume`, a window that
  // loses focus).
  void SetInBackground(bool inBackground);
  bool InBackground() const { return inBackground_; }
  // A full-screen advert goes up / comes down.
  void SetCovered(bool covered);
  bool Covered() const { return covered_; }
  bool Paused() const { return inBackground_ || covered_; }
  // The system is short of memory (a phone warns before it ends apps in the background).
  void ReportLowMemory();
  int LowMemoryWarnings() const { return lowMemoryWarnings_; }

  // Raised with the new pause state (true: paused) whenever Paused() changes.
  Event<bool> PauseChanged;
  // Raised with true when the game goes to the background, false when it comes back.
  Event<bool> BackgroundChanged;
  // Raised after each low-memory warning: a listener lets go of what it can load again.
  Event<> LowMemory;

 private:
  void Notify(bool wasPaused);

  MainThreadQueue& queue_;
  bool inBackground_ = false;
  bool covered_ = false;
  int lowMemoryWarnings_ = 0;
};

}  // namespace engine
