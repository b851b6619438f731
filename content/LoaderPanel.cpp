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

  engine::SceneObject* panel = ui::MakeFill(root, "LoadingPanel");
  panel->Add<engine::Image>(ui::palette::Overlay);  // also swallows taps meant for the scene behind
  ui::MakeLabel(panel, "LoadingTitle", "LOADING", ui::text_size::Heading, ui::Centered({0.0f, 110.0f}, {900.0f, 110.0f}),
                ui::palette::Text, true);

  engine::SceneObject* dots = ui::MakeRect(panel, "LoadingImage", ui::Centered({0.0f, 10.0f}, {220.0f, 48.0f}));
  auto* dotAnimation = dots->Add<LoadingImage>();
  for (int i = 0; i < kDotCount; ++i) {
    float x = (static_cast<float>(i) - (kDotCount - 1) * 0.5f) * kDotSpacing;
    engine::Image* dot = ui::MakePanel(dots, "Dot_" + std::to_string(i), ui::Centered({x, 0.0f}, {kDotSize, kDotSize}),
                                       ui::palette::Accent);
    dot->Owner()->Get<ui::PanelLook>()->cornerRadius = kDotSize * 0.5f;
    dotAnimation->Dots.emplace_back(dot->Owner());
  }

  engine::Slider* bar = ui::MakeProgressBar(panel, "sliderBar", ui::Centered({0.0f, -110.0f}, {960.0f, 28.0f}));

  loader->LoadingPanel = panel;
  loader->sliderBar = bar;
  panel->Hide();
  return *loader;
}

}  // namespace backlot::content
