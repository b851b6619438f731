#pragma once
// Do two shapes overlap right now? The real shape test behind trigger enter and leave.
#include <btBulletCollisionCommon.h>

namespace engine::physics_detail {

// True when the shapes touch or overlap at the given world poses. At least one of them must be
// convex; the other may be a triangle mesh (only its triangles count, not the volume inside).
bool ShapesOverlap(const btCollisionShape* a, const btTransform& wa, const btCollisionShape* b, const btTransform& wb);

}  // namespace engine::physics_detail
