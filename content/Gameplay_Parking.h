#pragma once
// "Gameplay_Parking": the parking lot with its numbered missions (content/data/parking.json), the
// follow and cinematic cameras, the driving screen and the mode's panels.
//
// Objects scripts use: Parking_Missions_Manager, Mission_N (with MissionStartPosition, Arrow_3D),
// ParkingSpot_N, PlayerCar, PlayerCamera, EngineStart_Btn, PlayerControls (Pause, ApplyNOS,
// ChangeCamera), PauseScreen (Resume, Restart, Home), MissionCompleteScreen (Cash_Reward_Txt,
// Diamond_Reward_Txt, NextBtn, Restart, Home), ParkingFillEffect, VictoryEffects, LoadingManager.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace backlot::content {

struct ParkingObstacle {
  std::string kind;          // "car", "wall", "cone" or "ramp"
  engine::Vec3 position{0};  // where it stands (a ramp: the middle of its foot)
  float yaw = 0;             // degrees (a ramp climbs along it)
  engine::Vec3 size{0};      // walls: width, height, length; ramps: width, rise, run
};

struct ParkingMissionLayout {
  std::string name;
  engine::Vec3 startPosition{0};
  float startYaw = 0;
  engine::Vec3 spotPosition{0};
  float spotYaw = 0;
  engine::Vec3 spotSize{3, 2, 6};
  int cash = 0;
  int diamond = 0;
  std::vector<ParkingObstacle> obstacles;
};

// Reads the mission file; nothing and a line in `error` for a malformed one.
std::optional<std::vector<ParkingMissionLayout>> ParseParkingMissions(std::string_view json, std::string* error);
// The shipped missions (content/data/parking.json, built in).
const std::vector<ParkingMissionLayout>& ShippedParkingMissions();
std::string_view ShippedParkingJson();

// The scene builder is BuildParking (content/Scenes.h).

// The scene's camera control: the engine start puts the camera from the cinematic opening back
// behind the car; the change-view button switches the player's views.
class ParkingCameraControl : public engine::Component {
 public:
  void EngineStarted();
  void ChangeCamera();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot::content
