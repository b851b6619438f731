#pragma once
// Level of detail. A model (a car, a prop) marks the renderers that only add detail with the step
// from which they are left out (`Renderer::lodStep`); step 0 draws everything. The step a model is
// drawn at is the coarser of the quality level's cap (`Quality::MaximumLodLevel`) and the step its
// distance from the camera calls for (a `LodGroup` on the model or above it; without one, the cap
// alone).
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <vector>

namespace engine {

class Quality;
class Renderer;

class LodGroup : public Component {
 public:
  // Metres from the camera where each coarser step begins: step k + 1 past distances[k], the
  // distances stretched by the quality level's LOD bias (a bias above 1 keeps detail longer).
  // Increasing; empty: the distance changes nothing.
  std::vector<float> distances;

  // The step for a camera `distance` metres away.
  int StepAt(float distance, const Quality& quality) const;
};

// The step `renderer`'s model is drawn at, seen from `eye`: its nearest live LodGroup (on its
// object or a parent) measured from that group's object.
int LodStepOf(const Renderer& renderer, Vec3 eye, const Quality& quality);
// The renderer is a detail part left out at that step.
bool LodDrops(const Renderer& renderer, Vec3 eye, const Quality& quality);

}  // namespace engine
