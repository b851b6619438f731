/*
 * Takes the starting angles once, then runs the shared orbit step on each physics step for as long
 * as a target exists.
 */
#include "garage/DragMouseOrbitAutomated.h"

#include "platform/core/SceneObject.h"

namespace backlot {

void DragMouseOrbitAutomated::OnStart() { TakeStartPose(); }

void DragMouseOrbitAutomated::OnPhysicsStep() {
  if (const engine::SceneObject* t = target.Get()) OrbitStep(*t, AudtoRotateSpeed);
}

void DragMouseOrbitAutomated::ListReferences(engine::ReferenceList& refs) { refs.Add("target", target); }

}  // namespace backlot
