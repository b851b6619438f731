#include "shell/Splash.h"

#include "platform/audio/BuiltInClips.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Screen.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>

namespace backlot {

engine::Ref<Splash> Splash::instance;

namespace {
constexpr double kInitialWait = 2.0;   // seconds before the bar shows
constexpr double kStartUpTail = 0.2;   // the start-up sequence's last wait
constexpr double kLoadDelay = 0.5;     // seconds between the bar showing and it starting to fill
constexpr float kFillSeconds = 10.0f;  // the bar and the percentage fill over this long
}  // namespace

SplashRun* Splash::Run() { return engine::Eng().FindService<SplashRun>(); }

void Splash::OnStart() { StartSequence(StartUp(this)); }

engine::Sequence Splash::StartUp(engine::Ref<Splash> self) {
  instance = self;
  engine::Eng().GetService<SplashRun>();
  // The game's sounds are built (or read from the cache) on workers while the splash runs.
  engine::BuiltInClips::Instance().StartPrefetch();

  auto& prefs = engine::Prefs();
  prefs.Set(keys::RateUsPanel, 0);
  prefs.Set(keys::ShowRatePanel, 0);
  prefs.Set(keys::GameSound, 0);
  prefs.Set(keys::RateUsPanel, 0);

  engine::Eng().GetService<engine::Screen>().SetSleepTimeout(engine::Screen::NeverSleep);

  self->StartSequence(InitialWait(self));
  co_await engine::Wait(kStartUpTail);
}

engine::Sequence Splash::InitialWait(engine::Ref<Splash> self) {
  co_await engine::Wait(kInitialWait);
  if (self) self->loading = true;
}

void Splash::OnFrame() {
  if (!loading || loadScene) return;
  loadScene = true;
  if (auto* bar = sliderBar.Get()) bar->Owner()->Show();
  StartSequence(SplashLoad(this, LoadingSceneName));
}

engine::Sequence Splash::SplashLoad(engine::Ref<Splash> self, std::string sceneName) {
  co_await engine::Wait(kLoadDelay);
  Splash* splash = self.Get();
  if (!splash) co_return;

  auto& tweens = engine::Eng().GetService<engine::Tweens>();
  auto text = tweens.Float(splash->loadingVal, 100.0f, kFillSeconds, [self](float v) {
    Splash* s = self.Get();
    if (!s) return;
    s->loadingVal = v;
    if (auto* label = s->loadingText.Get()) label->text = fmt::format("{}%", v);
  });
  text.SetTarget(engine::Ref<engine::Component>(splash));

  auto openTarget = [sceneName] { engine::Eng().LoadScene(sceneName); };
  if (auto* bar = splash->sliderBar.Get())
    tweens.SliderValue(*bar, 1.0f, kFillSeconds, false).OnComplete(openTarget);
  else
    text.OnComplete(openTarget);  // a splash without a bar still moves on when the text is full
}

void Splash::ListReferences(engine::ReferenceList& refs) {
  refs.Add("loadingText", loadingText);
  refs.Add("sliderBar", sliderBar);
}

}  // namespace backlot
