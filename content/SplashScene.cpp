/*
 * Builds the splash scene: a backdrop, then a column in the safe area that holds the title, the
 * tagline, an empty loading line and a progress bar. The Splash component sits on that column and
 * is given the loading line, the bar and the main menu's name as the scene to load. BuildSplash
 * only wires these up; it starts no loading itself.
 */
#include "content/AdsObject.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/ExitScript.h"
#include "shell/Splash.h"

namespace backlot::content {

void BuildSplash(engine::Scene&) {
  AddAdsObject();
  engine::SceneObject* canvas = ui::MakeCanvas("SplashCanvas");
  ui::MakeBackdrop(canvas, "Background");
  // One block that moves out of an advert's way: the title, the tagline, then the loading line
  // and the bar once they show.
  engine::SceneObject* holder =
      ui::MakeColumn(ui::MakeSafeArea(canvas, "SplashSafeArea"), "Splash", ui::Centered({0.0f, 30.0f}, {}), 30.0f)->Owner();
  ui::KeepClear(holder);
  ui::MakeLabel(holder, "Title", "BACKLOT", ui::text_size::Title, ui::Centered({}, {900.0f, 180.0f}), ui::palette::Text, true);
  ui::MakeLabel(holder, "Tagline", "Park it. Jump it. Own the city.", ui::text_size::Body, ui::Centered({}, {1000.0f, 60.0f}),
                ui::palette::TextMuted);

  auto* splash = holder->Add<Splash>();
  splash->LoadingSceneName = std::string(kMainMenuScene);
  splash->loadingText =
      ui::MakeLabel(holder, "loadingText", "", ui::text_size::Body, ui::Centered({}, {600.0f, 60.0f}), ui::palette::TextMuted);
  engine::Slider* bar = ui::MakeProgressBar(holder, "sliderBar", ui::Centered({}, {960.0f, 28.0f}));
  // Hiding the owner object leaves the Slider itself in place, so the pointer handed to Splash is
  // good from the start.
  bar->Owner()->Hide();
  splash->sliderBar = bar;

  engine::Eng().CreateObject("ExitScript")->Add<ExitScript>();
}

}  // namespace backlot::content
