#include "content/AdsObject.h"
#include "content/LoaderPanel.h"
#include "content/Scenes.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Toast.h"
#include "shell/DontDestroy.h"
#include "shell/ExitScript.h"
#include "shell/LoadingManager.h"

#include <string>

namespace backlot::content {

namespace {

// Objects kept across loads are built by the first visit only; later visits find them kept.
bool KeptObjectExists(std::string_view name) {
  for (auto& root : engine::Eng().KeptScene().Roots())
    if (root->Name() == name && !root->IsBeingDestroyed()) return true;
  return false;
}

struct ModeButton {
  std::string_view scene;
  const char* caption;
};

}  // namespace

void BuildMainMenu(engine::Scene&) {
  AddAdsObject();
  engine::SceneObject* canvas = ui::MakeCanvas("MenuCanvas");
  ui::MakeBackdrop(canvas, "Background");
  ui::MakeLabel(canvas, "Title", "BACKLOT", ui::text_size::Title, ui::At({0.5f, 1.0f}, {0.0f, -190.0f}, {1400.0f, 180.0f}),
                ui::palette::Text, true);
  ui::MakeLabel(canvas, "Subtitle", "Choose a mode", ui::text_size::Body,
                ui::At({0.5f, 1.0f}, {0.0f, -310.0f}, {1400.0f, 60.0f}), ui::palette::TextMuted);

  LoadingManager& loader = AddLoader();

  constexpr ModeButton modes[] = {
      {kParkingScene, "PARKING"},
      {kStuntsScene, "STUNTS"},
      {kCityScene, "CITY"},
  };
  constexpr float kSpacing = 540.0f;
  for (size_t i = 0; i < std::size(modes); ++i) {
    float x = (static_cast<float>(i) - 1.0f) * kSpacing;
    std::string scene(modes[i].scene);
    engine::Button* button =
        ui::MakeButton(canvas, "GoToGameplay_" + scene, modes[i].caption, ui::Centered({x, -60.0f}, ui::kButtonSize));
    ui::OnClick(*button, &loader, &LoadingManager::LoadScene, scene);
  }

  // What the start-up found wrong with the store, in the player's words: a line under the buttons
  // and a toast.
  const std::string notice = engine::Eng().GetService<engine::PrefService>().TakeMenuNotice();
  if (!notice.empty()) {
    ui::MakeLabel(canvas, "StoreNotice", notice, ui::text_size::Body,
                  ui::At({0.5f, 0.0f}, {0.0f, 160.0f}, {1600.0f, 60.0f}), ui::palette::Accent);
    engine::Eng().GetService<engine::Toast>().Show(notice, 6.0f);
  }

  if (!KeptObjectExists("MenuMusic")) engine::Eng().CreateObject("MenuMusic")->Add<DontDestroy>();
  engine::Eng().CreateObject("ExitScript")->Add<ExitScript>();
}

}  // namespace backlot::content
