/*
 * Late in each frame, takes the marker layer away from the other cameras, then places the rig
 * above the car the marker follows, or leaves it in place while there is none.
 */
#include "scenery/MiniMap.h"

#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Camera.h"
#include "scenery/ImageLookAt.h"

namespace backlot {

void MiniMapFollow::OnLateFrame() {
  const engine::Camera* own = MiniMapCamera.Get();
  // Repeated every frame so that cameras created later lose the layer too.
  for (engine::Camera* c : engine::Camera::AllLive())
    if (c != own) c->layerMask &= ~(1u << kMarkerLayer);
  const ImageLookAt* m = PlayerMarker.Get();
  const engine::SceneObject* car = m ? m->player.Get() : nullptr;
  if (!car) return;
  Owner()->GetTransform().SetPosition(car->GetTransform().Position() + engine::Vec3(0.0f, height, 0.0f));
}

void MiniMapFollow::ListReferences(engine::ReferenceList& refs) {
  refs.Add("PlayerMarker", PlayerMarker);
  refs.Add("MiniMapCamera", MiniMapCamera);
}

}  // namespace backlot
