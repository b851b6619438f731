/*
 * Adds the light to the RenderWorld when enabled, removes it when disabled, and reads position and
 * direction afresh from the owner's transform.
 */
#include "platform/render/Light.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/RenderWorld.h"

namespace engine {

Vec3 Light::Direction() const { return Owner()->GetTransform().Forward(); }
Vec3 Light::Position() const { return Owner()->GetTransform().Position(); }

void Light::OnEnable() { Eng().GetService<RenderWorld>().Add(this); }
void Light::OnDisable() { Eng().GetService<RenderWorld>().Remove(this); }

}  // namespace engine
