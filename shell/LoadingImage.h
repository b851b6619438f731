#pragma once
// The animated "loading" dots: one, two, three dots, then again from one, a step every 0.5 s.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot {

class LoadingImage : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> Dots;  // the dots in the order they appear

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;

 private:
  static engine::Sequence Animate(engine::Ref<LoadingImage> self);
  void HideDots();
};

}  // namespace backlot
