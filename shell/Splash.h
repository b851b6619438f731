#pragma once
// The first scene of a run: resets the start-up keys, waits, fills a progress bar for ten
// seconds, then opens the next scene directly (about 12.5 s in all, whatever the device).
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <string>

namespace engine {
class Text;
class Slider;
}  // namespace engine

namespace backlot {

// What a splash leaves behind for the rest of the run: the splash scene is gone by the time the
// main menu reads it. The service exists only once a splash has started in this run, so a menu
// opened directly by a developer start scene finds none.
class SplashRun : public engine::Service {
 public:
  explicit SplashRun(engine::Engine&) {}
  // The main menu shows the app-open advert once while this is true, then clears it.
  bool isFirstTimeAppOpenShow = true;
};

class Splash : public engine::Component {
 public:
  static engine::Ref<Splash> instance;  // published at start-up; empty once the splash scene is gone

  std::string LoadingSceneName;          // scene opened after the splash
  engine::Ref<engine::Text> loadingText;  // shows the percentage; may be empty
  engine::Ref<engine::Slider> sliderBar;  // the progress bar, hidden until loading begins
  float loadingVal = 0.0f;               // percentage shown, 0..100
  bool loading = false;                  // the initial wait is over
  bool loadScene = false;                // the load was started (it starts only once)

  // The run-wide splash record (created by the first splash of the run), or nullptr.
  static SplashRun* Run();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void OnFrame() override;

 private:
  static engine::Sequence StartUp(engine::Ref<Splash> self);
  static engine::Sequence InitialWait(engine::Ref<Splash> self);
  static engine::Sequence SplashLoad(engine::Ref<Splash> self, std::string sceneName);
};

}  // namespace backlot
