#include "content/LoaderPanel.h"

#include "content/UiKit.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "shell/LoadingImage.h"
#include "shell/LoadingManager.h"

#include <string>

namespace backlot::content {

namespace {
constexpr int kLoaderSortOrder = 100;  // above every screen of the scene
constexpr int kDotCount = 3;
constexpr float kDotSize = 28.0f;
constexpr float kDotSpacing = 56.0f;
}  // namespace

LoadingManager& AddLoader() {
  engine::SceneObject* root = ui::MakeCanvas("LoadingManager", kLoaderSortOrder);
  auto* loader = root->Add<LoadingManager>();

  // Opaque: nothing of the screen it replaces shows through, and it swallows taps meant for it.
  engine::SceneObject* panel = ui::MakeFill(root, "LoadingPanel");
  panel->Add<engine::Image>(ui::palette::Background);
  // The words, the dots and the bar move out of the medium rectangle's way as one block.
  engine::SceneObject* content =
      ui::MakeColumn(ui::MakeSafeArea(panel, "LoadingSafeArea"), "LoadingContent", ui::Centered({0.0f, 10.0f}, {}), 40.0f)->Owner();
  ui::KeepClear(content);
  ui::MakeLabel(content, "LoadingTitle", "LOADING", ui::text_size::Heading, ui::Centered({}, {600.0f, 110.0f}),
                ui::palette::Text, true);

  engine::SceneObject* dots = ui::MakeRect(content, "LoadingImage", ui::Centered({}, {220.0f, 48.0f}));
  auto* dotAnimation = dots->Add<LoadingImage>();
  for (int i = 0; i < kDotCount; ++i) {
    float x = (static_cast<float>(i) - (kDotCount - 1) * 0.5f) * kDotSpacing;
    engine::Image* dot = ui::MakePanel(dots, "Dot_" + std::to_string(i), ui::Centered({x, 0.0f}, {kDotSize, kDotSize}),
                                       ui::palette::Accent);
    dot->Owner()->Get<ui::PanelLook>()->cornerRadius = kDotSize * 0.5f;
    dotAnimation->Dots.emplace_back(dot->Owner());
  }

  engine::Slider* bar = ui::MakeProgressBar(content, "sliderBar", ui::Centered({}, {960.0f, 28.0f}));

  loader->LoadingPanel = panel;
  loader->sliderBar = bar;
  panel->Hide();
  return *loader;
}

}  // namespace backlot::content
