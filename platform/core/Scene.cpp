/*
 * Creates a scene's root objects through the engine and destroys them with the scene.
 */
#include "platform/core/Scene.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"

namespace engine {

Scene::~Scene() { roots_.clear(); }

SceneObject* Scene::CreateObject(std::string name) { return engine_.CreateObjectIn(this, std::move(name), nullptr); }

}  // namespace engine
