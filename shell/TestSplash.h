#pragma once
// Developer start scenes: open one scene directly, skipping the splash.
#include "platform/core/Component.h"

namespace backlot {

class TestSplash : public engine::Component {
 public:
  bool mainMenu = false;  // open "MainMenu"
  bool Gameplay = false;  // else open "Gameplay_City"
  bool Stunts = false;    // else open "Gameplay_Stunts"

  void OnStart() override;
};

}  // namespace backlot
