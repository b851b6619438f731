/*
 * Decides whether a detail renderer is left out at a given eye position. LodDrops tries the cheap
 * tests first and only then has LodStepOf search the parents for a group and measure the distance.
 */
#include "platform/render/Lod.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/render/Quality.h"
#include "platform/render/Renderer.h"

#include <algorithm>

namespace engine {

// With distances {20, 50} and a bias of 2 the steps begin past 40 and 100, so 60 metres gives step
// 1, or 2 when the cap is 2.
int LodGroup::StepAt(float distance, const Quality& quality) const {
  const float bias = std::max(quality.Current().lodBias, 0.01f);
  int step = 0;
  while (static_cast<size_t>(step) < distances.size() && distance > distances[static_cast<size_t>(step)] * bias) ++step;
  return std::max(step, quality.MaximumLodLevel());
}

int LodStepOf(const Renderer& renderer, Vec3 eye, const Quality& quality) {
  const LodGroup* group = renderer.Owner()->GetInParents<LodGroup>();
  if (!group || !group->Enabled()) return quality.MaximumLodLevel();
  return group->StepAt(Distance(group->Owner()->GetTransform().Position(), eye), quality);
}

bool LodDrops(const Renderer& renderer, Vec3 eye, const Quality& quality) {
  if (renderer.lodStep <= 0) return false;
  // The cap alone may already leave the part out, whatever the distance.
  if (quality.MaximumLodLevel() >= renderer.lodStep) return true;
  return LodStepOf(renderer, eye, quality) >= renderer.lodStep;
}

}  // namespace engine
