#pragma once
// On the stunt completion panel: reveals `ea` stars one by one, `delay` seconds apart, each time
// the panel is shown, and ends one interval after the last star.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

class starFxController : public engine::Component {
 public:
  static engine::Ref<starFxController> myStarFxController;  // published when it wakes

  std::vector<engine::Ref<engine::SceneObject>> starFX;  // the three stars, shown in order
  int32_t ea = 0;                                        // stars to reveal, 0..3 (set by the finish)
  int32_t currentEa = 0;                                 // stars revealed so far
  float delay = 0.5f;                                    // seconds between stars (scene value)
  float currentDelay = 0.0f;                             // seconds left to the next step of the reveal
  bool isEnd = false;                                    // the reveal is over
  int32_t idStar = 0;                                    // unused

  // Hides the stars and starts the reveal from its beginning.
  void Reset();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnWake() override;
  void OnEnable() override;
  void OnFrame() override;
};

}  // namespace backlot
