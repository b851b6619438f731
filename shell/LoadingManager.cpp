/*
 * Changes scenes in two steps: LoadScene prepares the screen and the adverts, then the coroutine
 * LoadAsync polls the background load once per frame. The two share SceneName and the slider,
 * whose value doubles as the timer for the minimum showing time. A single sequence handle keeps
 * one LoadAsync at a time.
 */
#include "shell/LoadingManager.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Controls.h"
#include "services/AdsManager.h"

#include <memory>

namespace backlot {

engine::Ref<LoadingManager> LoadingManager::instance;

namespace {
constexpr float kBarPerSecond = 0.1f;  // bar growth per second of frame time: ten seconds to full
constexpr float kLoadedMark = 0.9f;    // progress of a scene that is built and waits to be let in
}  // namespace

void LoadingManager::OnWake() { instance = this; }

void LoadingManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("LoadScene", &LoadingManager::LoadScene);
}

void LoadingManager::LoadScene(const std::string& Scene) {
  if (auto ads = AdsManager::instance) ads->ScreenChangeBool = true;
  SceneName = Scene;
  // The bar grows by this clock's delta, so a time scale left at zero by a pause would keep it
  // from filling.
  engine::GameClock().SetTimeScale(1.0);
  if (auto ads = AdsManager::instance) {
    ads->_DestroyBannerAd();
    ads->_ShowCustomBanner();
  }
  if (auto panel = LoadingPanel) panel->Show();
  if (!sliderBar) engine::log::Error("LoadingManager on {} has no sliderBar; the scene comes in once loaded", Owner()->Path());
  // A second request replaces the first rather than filling the bar twice as fast.
  if (loadSequence_) StopSequence(loadSequence_);
  loadSequence_ = StartSequence(LoadAsync(this));
}

engine::Sequence LoadingManager::LoadAsync(engine::Ref<LoadingManager> self) {
  std::shared_ptr<engine::SceneLoad> load;
  for (;;) {
    LoadingManager* loader = self.Get();
    if (!loader) co_return;
    // The load is created on the first pass, and activation is switched off before any progress is
    // checked.
    if (!load) {
      load = engine::Eng().LoadSceneInBackground(loader->SceneName);
      load->SetAllowActivation(false);
      engine::log::Info("Pro :{}", load->Progress());
    }
    if (load->IsDone()) co_return;

    engine::Slider* bar = loader->sliderBar.Get();
    if (bar) bar->SetValue(bar->Value() + engine::GameClock().Delta() * kBarPerSecond);
    // The exact comparison counts on the slider stopping at its top value of 1. Without a bar,
    // progress alone decides. The AllowActivation test lets this branch run once, after which the
    // loop only waits for the load to finish.
    if (load->Progress() >= kLoadedMark && !load->AllowActivation() && (!bar || bar->Value() == 1.0f)) {
      load->SetAllowActivation(true);
      if (auto ads = AdsManager::instance) ads->_DestroyCustomBannerAd();
    }
    co_await engine::NextFrame();
  }
}

void LoadingManager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("LoadingPanel", LoadingPanel);
  refs.Add("sliderBar", sliderBar);
}

}  // namespace backlot
