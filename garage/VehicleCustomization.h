#pragma once
// A car's optional body parts. At most one spoiler and one scoop are shown.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

#include <vector>

namespace backlot {

class VehicleCustomization : public engine::Component {
 public:
  std::vector<engine::Ref<engine::SceneObject>> Spoilers;  // indexed by SavedSpoiler_index
  std::vector<engine::Ref<engine::SceneObject>> Skoopers;  // scoops, indexed by SavedSkooper_index

  void ListReferences(engine::ReferenceList& refs) override {
    refs.Add("Spoilers", Spoilers);
    refs.Add("Skoopers", Skoopers);
  }
};

}  // namespace backlot
