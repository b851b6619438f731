// The stand-in city scene: a title, the way home and the loader. (The parking and stunt scenes
// are Gameplay_Parking.cpp and Gameplay_Stunts.cpp.)
#include "content/AdsObject.h"
#include "content/LoaderPanel.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Graphics.h"
#include "shell/LoadingManager.h"

#include <string>

namespace backlot::content {

namespace {

void BuildDriving(const char* canvasName, const char* title) {
  AddAdsObject();
  engine::SceneObject* screen = ui::MakeCanvas(canvasName);
  ui::MakeBackdrop(screen, "Background");
  engine::SceneObject* canvas = ui::MakeSafeArea(screen, "SafeArea");  // clear of the banner strips
  ui::KeepClear(ui::MakeLabel(canvas, "Title", title, ui::text_size::Heading,
                              ui::At({0.5f, 1.0f}, {0.0f, -120.0f}, {600.0f, 110.0f}), ui::palette::Text, true)
                    ->Owner());

  LoadingManager& loader = AddLoader();
  engine::Button* home = ui::MakeButton(canvas, "Home", "HOME",
                                        ui::At({0.0f, 1.0f}, {170.0f, -100.0f}, ui::kSmallButtonSize), false);
  ui::KeepClear(home->Owner())->moveSideways = false;  // down the left edge, off the title's row
  ui::OnClick(*home, &loader, &LoadingManager::LoadScene, kMainMenuScene);
}

}  // namespace

void BuildCity(engine::Scene&) { BuildDriving("CityCanvas", "CITY"); }

}  // namespace backlot::content
