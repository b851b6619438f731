#pragma once
// "Gameplay_Parking": the parking lot with its numbered missions (content/data/parking.json), the
// follow and cinematic cameras, the driving screen and the mode's panels.
//
// Objects scripts use: Parking_Missions_Manager, Mission_N (with MissionStartPosition, Arrow_3D),
// ParkingSpot_N, PlayerCar, PlayerCamera, EngineStart_Btn, PlayerControls (Pause, ApplyNOS,
// ChangeCamera), PauseScreen (Resume, Restart, Home), MissionCompleteScreen (Cash_Reward_Txt,
// Diamond_Reward_Txt, NextBtn, Restart, Home), ParkingFillEffect, VictoryEffects, LoadingManager,
// MissionIntro (MissionTitle_Txt, MissionGoal_Txt), BayPointer, ImpactAudio, Cone_N (Reach).
#include "content/ParkingMissions.h"
#include "platform/core/Component.h"

namespace engine {
class Scene;
}

namespace backlot::content {

// The scene builder is BuildParking (content/Scenes.h).

// The width of a bay's painted line, m: the spot's trigger volume lies this far inside each side.
inline constexpr float kBayLineWidth = 0.12f;
// The trigger volume of a spot painted `paintedBay` (width, height, length, m) in size.
engine::Vec3 SpotVolumeSize(engine::Vec3 paintedBay);

// The scene's camera control: the engine start puts the camera from the cinematic opening back
// behind the car; the change-view button switches the player's views.
class ParkingCameraControl : public engine::Component {
 public:
  void EngineStarted();
  void ChangeCamera();
  void BindHandlers(engine::HandlerTable& table) override;
};

}  // namespace backlot::content
