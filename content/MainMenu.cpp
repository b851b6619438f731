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
  // The title, the line under it and the row of modes move out of an advert's way as one block.
  engine::SceneObject* menu =
      ui::MakeColumn(ui::MakeSafeArea(canvas, "MenuSafeArea"), "MenuContent", ui::Centered({}, {}), 20.0f)->Owner();
  ui::KeepClear(menu);
  ui::MakeLabel(menu, "Title", "BACKLOT", ui::text_size::Title, ui::Centered({}, {900.0f, 140.0f}), ui::palette::Text, true);
  ui::MakeLabel(menu, "Subtitle", "Choose a mode", ui::text_size::Body, ui::Centered({}, {900.0f, 60.0f}),
                ui::palette::TextMuted);

  LoadingManager& loader = AddLoader();

  constexpr ModeButton modes[] = {
      {kParkingScene, "PARKING"},
      {kStuntsScene, "STUNTS"},
      {kCityScene, "CITY"},
  };
  engine::SceneObject* row = ui::MakeRow(menu, "Modes", ui::Centered({}, {}), 40.0f)->Owner();
  for (const ModeButton& mode : modes) {
    std::string scene(mode.scene);
    engine::Button* button =
        ui::MakeButton(row, "GoToGameplay_" + scene, mode.caption, ui::Centered({}, {400.0f, ui::kButtonSize.y}));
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
