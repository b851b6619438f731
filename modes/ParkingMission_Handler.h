#pragma once
// On each parking mission object: the start point, the guide arrow over the spot, the rewards and
// the words shown at the start. When the controller activates the mission it shows the rewards,
// the title and the goal, and spawns the player's car. While the mission runs it keeps the way to
// the spot in sight: the arrow comes down as the car closes in, so it stays in the frame on the
// final approach, and the controller's bay pointer sits at the screen's edge, towards the spot,
// while the spot is behind the camera or out of the frame.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <string>

namespace engine {
class Camera;
class SceneObject;
}

namespace backlot {

class ParkingMission_Handler : public engine::Component {
 public:
  static engine::Ref<ParkingMission_Handler> instance;  // the running mission, published when it starts

  engine::Ref<engine::SceneObject> MissionStartPosition;  // where the car is spawned (position and heading)
  engine::Ref<engine::SceneObject> Arrow_3D;              // guide arrow over the spot
  int32_t MissionCompleteReward_Cash = 0;
  int32_t MissionCompleteReward_Diamond = 0;
  int32_t CurrentCheckpoint = 0;                          // reset when the mission starts; unused here
  std::string MissionTitle;                               // shown at the start
  std::string MissionGoal;                                // the one line under the title
  engine::Vec3 SpotPosition{0.0f};                        // the middle of the spot, world m

  // The arrow's height over the spot: kArrowHigh m from kArrowFar m away, down to kArrowLow m
  // from kArrowNear m (the car's horizontal distance to the spot).
  static constexpr float kArrowHigh = 2.4f, kArrowLow = 1.1f, kArrowFar = 24.0f, kArrowNear = 6.0f;
  static float ArrowHeight(float distance);
  // Where the bay pointer goes for a spot seen at `screen` (WorldToScreen: pixels, z the depth) on
  // a screen of `size` pixels: false while the spot is in the frame; else `at` in fractions of the
  // screen (0..1 from the bottom left, on the edge band) and `angle` in degrees (0 points right,
  // 90 up).
  static bool PointerPlace(engine::Vec3 screen, engine::Vec2 size, engine::Vec2& at, float& angle);

  // Spawns car "PlayerVehicleID" at the start point and has the controller set it up.
  void InstantiatePlayer();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void OnLateFrame() override;

 private:
  engine::Ref<engine::Camera> camera_;  // the follow camera's lens, looked up once
};

}  // namespace backlot
