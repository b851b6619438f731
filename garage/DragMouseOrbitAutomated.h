#pragma once
// The bare garage orbit for any other camera (the car-unlocked view): drag, auto-rotation, zoom,
// obstacles and damping round `target`, with no glides and no zoom easing.
#include "garage/GarageOrbit.h"

namespace backlot {

class DragMouseOrbitAutomated : public GarageOrbit {
 public:
  engine::Ref<engine::SceneObject> target;  // what the camera circles; nothing moves while empty
  float AudtoRotateSpeed = 20.0f;

  DragMouseOrbitAutomated() { dragSpeed = 5.0f; smoothTime = 10.0f; }

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void OnPhysicsStep() override;
};

}  // namespace backlot
