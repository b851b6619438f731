#pragma once
// Every scene change after start-up: shows the loading panel, loads the next scene in the
// background with activation held back, and fills the bar by 0.1 per second of frame time. The
// new scene comes in on the first frame the bar is full and the load is ready, so the panel
// always shows for at least ten seconds.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <cstdint>
#include <string>

namespace engine {
class SceneObject;
class Slider;
}  // namespace engine

namespace backlot {

class LoadingManager : public engine::Component {
 public:
  static engine::Ref<LoadingManager> instance;  // this scene's loader, published when the scene starts

  std::string SceneName;                         // scene being loaded
  engine::Ref<engine::SceneObject> LoadingPanel;  // full-screen panel, hidden until a load starts
  engine::Ref<engine::Slider> sliderBar;          // bar on the panel, range 0..1, starts at 0

  // The one entry point for scene changes (buttons bind it by name as "LoadScene").
  void LoadScene(const std::string& Scene);

  void ListReferences(engine::ReferenceList& refs) override;
  void OnWake() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  static engine::Sequence LoadAsync(engine::Ref<LoadingManager> self);

  uint64_t loadSequence_ = 0;
};

}  // namespace backlot
