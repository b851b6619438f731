#pragma once
// On every car template: the white reverse lamps at the tail, shown while the gearbox is in
// reverse with the engine running (the car backing up, or standing after it did, until a forward
// gear is chosen).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/SceneObject.h"

namespace backlot::content::cars {

class ReverseLights : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> Reverse_Lights;  // the group of lamps shown and hidden

  void OnFrame() override;
  void ListReferences(engine::ReferenceList& refs) override;
};

}  // namespace backlot::content::cars
