#pragma once
// The follow camera of a car and its cinematic rig.
//
// VehicleCamera sits on its own object (the scene's "PlayerCamera"); the engine Camera that
// draws is an object below it. Every late frame it places itself for its view:
//   Behind     behind and above the car, following smoothly, kept in front of walls;
//   Hood       above the front edge of the car's hood, looking down the road ahead (a car needs a
//              "HoodCamera" point for the view; without a body box the camera sits on that point);
//   Cinematic  where the cinematic rig puts it (an orbit around the car without a rig).
// The player has two views, switched by ChangeCamera and counted by a switch counter of 0 and 1:
// 0 behind the car with the cabin light off, 1 from the hood with the cabin light on, the latter
// only while the hood view is enabled and a hood point is attached. A hit can shake the camera:
// a wobble about its place that dies away over a fraction of a second (game time).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/vehicle/CarController.h"

#include <string>

namespace engine {

class Camera;
class SceneObject;

enum class VehicleCameraMode { Behind, Hood, Cinematic };

// Moves slowly around the car for openings and celebrations. It turns on real time, so it keeps
// turning while the game is frozen behind a panel.
class CinematicCamera final : public Component {
 public:
  float fieldOfView = 50.0f;  // degrees: the lens of the cinematic view (the city sets 40)
  float radius = 8.0f;        // m from the car
  float height = 2.4f;        // m above the car's origin
  float orbitSpeed = 18.0f;   // degrees per second, real time
  float startAngle = 35.0f;   // degrees from the car's nose, to the right

  // Where the camera stands and looks for a car at `carPosition`, heading `carYaw` degrees.
  void Pose(Vec3 carPosition, float carYaw, Vec3& position, Quat& rotation) const;
  // Restarts the orbit at `startAngle`.
  void Restart() { angle_ = startAngle; }

  void OnEnable() override { Restart(); }
  void OnLateFrame() override;

 private:
  float angle_ = 35.0f;
};

class VehicleCamera final : public Component {
 public:
  Ref<CarController> target;          // the car followed; empty: the active player car

  // --- behind view ------------------------------------------------------------------------------
  float distance = 6.0f;              // m behind the car
  float height = 2.1f;                // m above the car's origin
  float lookHeight = 1.0f;            // m above the car's origin the camera looks at
  float followSharpness = 7.0f;       // 1/s: how quickly the camera closes on its place
  float fieldOfView = 60.0f;          // degrees at standstill
  float speedFieldOfView = 12.0f;     // degrees added at 200 km/h and above
  LayerMask obstacleMask = AllLayers; // what the camera is kept in front of

  // --- hood view --------------------------------------------------------------------------------
  bool useHoodView = true;
  Ref<SceneObject> hoodCamera;        // the hood point; empty: the target's "HoodCamera" object
  float hoodFieldOfView = 68.0f;
  float hoodEyeHeight = 0.55f;        // m above the front edge of the car's body box
  float hoodSetBack = 0.3f;           // m behind that edge
  float hoodPitch = 5.0f;             // degrees below the car's horizon it looks

  // --- cinematic view ---------------------------------------------------------------------------
  bool useCinematicView = true;
  Ref<CinematicCamera> cinematicCamera;  // the rig; may be empty

  // --- views ------------------------------------------------------------------------------------
  VehicleCameraMode ViewMode() const { return mode_; }
  // Selects a view outright (the cinematic opening sets the cinematic view this way). The hood
  // view without a hood point falls back to the behind view.
  void SetViewMode(VehicleCameraMode mode);
  // The switch counter: 0 behind, 1 hood.
  int SwitchCount() const { return switchCount_; }
  // The change-view control: from the cinematic view, back to the counter's view; otherwise the
  // counter moves on and its view is selected (1 only when the hood view is available).
  void ChangeCamera();
  // The cinematic view, when it is enabled and a rig is attached; otherwise nothing.
  void GameplayStartAnimationCam();
  // Back from the cinematic view to the counter's view: 0 behind with the cabin light hidden; 1
  // the hood with the light shown when the hood view is available, else one regular change.
  void SpeedCamSuccess_ResumeCamera();

  bool HoodViewAvailable() const;
  bool CinematicViewAvailable() const { return useCinematicView && cinematicCamera; }

  // The engine camera in this object's hierarchy (its occlusion culling can be switched there).
  Camera* EngineCamera() const;
  CarController* Target() const;
  // Jumps to the view's place at once on the next late frame.
  void Snap() { snapped_ = false; }
  // Shakes the camera by up to `metres` for `seconds`, dying away; a stronger shake replaces a
  // weaker one under way.
  void Shake(float metres, float seconds);
  bool Shaking() const { return shakeLeft_ > 0.0f; }
  // The displacement the shake adds this frame, m (0 when still).
  float ShakeOffset() const { return shakeOffset_; }

  void ListReferences(ReferenceList& refs) override;
  void OnEnable() override;
  void OnLateFrame() override;
  void BindHandlers(HandlerTable& table) override;

 private:
  void ShowInteriorLight(bool on);
  SceneObject* HoodPoint() const;

  VehicleCameraMode mode_ = VehicleCameraMode::Behind;
  int switchCount_ = 0;
  bool snapped_ = false;
  float orbitAngle_ = 35.0f;  // the built-in orbit without a rig
  float shakeMetres_ = 0.0f, shakeSeconds_ = 0.0f, shakeLeft_ = 0.0f, shakeClock_ = 0.0f, shakeOffset_ = 0.0f;
};

// A "PlayerCamera" object (or `name`) with a VehicleCamera and, below it, a "MainCamera" object
// with the engine Camera (tagged "MainCamera").
VehicleCamera* BuildVehicleCamera(SceneObject* parent = nullptr, std::string name = "PlayerCamera");

}  // namespace engine
