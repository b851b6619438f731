#pragma once
// "Gameplay_City": the city of content/data/city.json, free roam or the police chase
// ("PoliceChaseGameplay"), with the follow and cinematic cameras, the driving screen and the
// pause panel.
//
// Objects scripts use: Gameplay_Handler, PlayerSpawnPoint, PlayerCar, PlayerCamera,
// CinematicCameraSystem, RoadNetwork (the road graph), RoamPoints (RoamPoint_N), PoliceStations
// (PoliceStation_N), the setup's groups PoliceChaseElements, SpeedCamerasParent,
// PadestriansParent, TransficSpawner, TrafficSettings; the speed cameras SpeedCamera_N (see
// content/CitySpeedCameras.h) with SpeedCamFailedAnim, FlashScreen, SpeedCamSuccessPanel
// (SpeedCamRewardText, SpeedCamSuccess_Continue); ObjectsToTweek_N; RestartTriggers
// (RestartTrigger_N); EngineStart_Btn; MobileControls (Pause_Btn, ChangeCamera,
// ToggleVehicleLightsON, ToggleVehicleLightsOFF, SpeedMeterContainer, DistanceTravelled_Text);
// PauseScreen (ResumeBtn, Restart, HomeBtn); CityAudio (GameplayMusic, StreetFx, ...);
// AmbientScenery (billboards Billboard_N, turbines, cranes, rooftop signs, sky, clouds, the
// ticker); MiniMap (MiniMapCamera, PlayerMarker); AdaptiveQuality; LoadingManager.
#include "content/CityLayout.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace engine {
class Engine;
class RoadGraph;
class Scene;
class SceneObject;
}  // namespace engine

namespace backlot::content {

// The scene builder is BuildCity (content/Scenes.h).

// What the city's traffic and police are placed from, as the built scene holds it: the road
// graph, the player's spawn point (no car within 150 m of it at start), the police stations (on
// roads, the nearest 150 m or more from the spawn), and the groups the cars go under. Null
// members when the scene holds no city.
struct CityTrafficData {
  const engine::RoadGraph* roads = nullptr;
  engine::Vec3 playerSpawn{0.0f};
  std::vector<engine::Vec3> policeStations;
  engine::SceneObject* transficSpawner = nullptr;
  engine::SceneObject* trafficSettings = nullptr;
  engine::SceneObject* policeChaseElements = nullptr;
};
CityTrafficData CityTrafficDataOf(const engine::Engine& engine);

// The city controller's links to the layers below it, installed once with the scenes: the
// adaptive quality's device tiers (the controller's presets) and the mini-map marker's car.
void InstallCityLinks(engine::Engine& engine);

// The pedestrians' voices: three or more each, made once per engine ("voice_male",
// "voice_male_2", ...; "voice_female", ...).
std::vector<std::string> CityVoiceClips(bool female);

}  // namespace backlot::content
