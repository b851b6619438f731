#pragma once
// Every scene of the game, registered by name on the engine.
#include "shell/SceneNames.h"

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace backlot::content {

// The scene names (shell/SceneNames.h), also under this namespace for the content's users.
using backlot::kCityScene;
using backlot::kMainMenuScene;
using backlot::kParkingScene;
using backlot::kSplashScene;
using backlot::kStuntsScene;
using backlot::kTestTrackScene;

void RegisterScenes(engine::Engine& engine);

// The builders, one per scene (the registered names are in RegisterScenes).
void BuildSplash(engine::Scene& scene);
void BuildMainMenu(engine::Scene& scene);
void BuildParking(engine::Scene& scene);
void BuildStunts(engine::Scene& scene);
void BuildCity(engine::Scene& scene);
void BuildDemoScene(engine::Scene& scene);

}  // namespace backlot::content
