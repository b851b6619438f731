/*
 * Merges two flags, background and covered, into one pause state. Setters ignore repeated values,
 * update the flag at once and queue the events, so listeners hear of a change after the getters
 * show it.
 */
#include "platform/sdk/AppLifecycle.h"

#include "platform/log/Log.h"
#include "platform/sdk/MainThreadQueue.h"

namespace engine {

AppLifecycle::AppLifecycle(Engine& engine) : queue_(engine.GetService<MainThreadQueue>()) {}

void AppLifecycle::SetInBackground(bool inBackground) {
  if (inBackground == inBackground_) return;
  bool wasPaused = Paused();
  inBackground_ = inBackground;
  Notify(wasPaused);
  // Posted after Notify, so the pause notice is queued first.
  queue_.Post([this, inBackground] { BackgroundChanged.Raise(inBackground); });
}

void AppLifecycle::SetCovered(bool covered) {
  if (covered == covered_) return;
  bool wasPaused = Paused();
  covered_ = covered;
  Notify(wasPaused);
}

void AppLifecycle::ReportLowMemory() {
  ++lowMemoryWarnings_;
  log::Info("The system is low on memory");
  queue_.Post([this] { LowMemory.Raise(); });
}

void AppLifecycle::Notify(bool wasPaused) {
  bool paused = Paused();
  // Going to the background while covered leaves Paused() true, so no pause event follows.
  if (paused == wasPaused) return;
  queue_.Post([this, paused] { PauseChanged.Raise(paused); });
}

}  // namespace engine
