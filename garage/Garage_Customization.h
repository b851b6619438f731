#pragma once
// The garage singleton that lends the menu's screens what they share. For now: the four button
// colours the mission lists and the customisation screens paint with, and a copy of the two
// balances refreshed every frame (the wallet widgets show these copies).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

namespace backlot {

class Garage_Customization : public engine::Component {
 public:
  static engine::Ref<Garage_Customization> instance;  // published when enabled; empty outside the menu scene

  engine::Color CustomizationBtn_ImgEnabledColor{1.0f, 1.0f, 1.0f, 1.0f};    // a reached entry's images
  engine::Color CustomizationBtn_ImgDisabledColor{0.45f, 0.47f, 0.52f, 1.0f};  // a locked entry's images
  engine::Color CustomizationBtn_TxtEnabledColor{0.957f, 0.961f, 0.976f, 1.0f};
  engine::Color CustomizationBtn_TxtDisabledColor{0.6f, 0.635f, 0.71f, 1.0f};

  int TotalCash = 0;     // "TotalCash" as read this frame
  int TotalDiamond = 0;  // "TotalDiamond" as read this frame

  void OnEnable() override;
  void OnFrame() override;
};

}  // namespace backlot
