#pragma once
// Every scene of the game, registered by name on the engine.
#include <string_view>

namespace engine {
class Engine;
class Scene;
}  // namespace engine

namespace backlot::content {

// Scene names other parts of the game and the playtests use.
inline constexpr std::string_view kSplashScene = "Splash";
inline constexpr std::string_view kMainMenuScene = "MainMenu";
inline constexpr std::string_view kParkingScene = "Gameplay_Parking";
inline constexpr std::string_view kStuntsScene = "Gameplay_Stunts";
inline constexpr std::string_view kCityScene = "Gameplay_City";

void RegisterScenes(engine::Engine& engine);

// The builders, one per scene (the registered names are in RegisterScenes).
void BuildSplash(engine::Scene& scene);
void BuildMainMenu(engine::Scene& scene);
void BuildParking(engine::Scene& scene);
void BuildStunts(engine::Scene& scene);
void BuildCity(engine::Scene& scene);
void BuildDemoScene(engine::Scene& scene);

}  // namespace backlot::content
