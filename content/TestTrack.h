#pragma once
// "TestTrack": a proving ground for the car and the physics. A long flat straight, a ramp,
// walls, a trigger box that counts the player's car going through, and a walled lane with one
// corner that ends in a 5 m target box, 80 m from its start as the crow flies.
//
// Objects scripts use: PlayerCar, PlayerCamera, Dashboard/SpeedLabel, TestTrack (tunings),
// StartPoint, BrakeStart, CornerStart, RampStart (teleport targets), TargetBox (autopilot target),
// TriggerBox and its readout TriggerCount ("enters N leaves M"), CrashWall (tagged "Obstacle"; the
// car logs "PlayerCar hit CrashWall Obstacle" when it runs into it from CrashStart).
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "shell/SceneNames.h"

namespace engine {
class Scene;
class Text;
class Collider;
struct Collision;
}  // namespace engine

namespace backlot::content {

using backlot::kTestTrackScene;  // the scene's name (shell/SceneNames.h)

void BuildTestTrack(engine::Scene& scene);

// The track's controls for scripts: the tunings of the driving modes for the player's car.
class TestTrack : public engine::Component {
 public:
  // The modes' tuning table (ModeCarSetup): parking is front-wheel drive, 250 N·m, 40 km/h with
  // anti-lock brakes; the city all wheels, 1000 N·m, the given top speed, no aids.
  void ParkingTuning();
  void CityTuning(float topSpeedKmh);
  void SetAntiLockBrakes(bool on);
  void SetTractionControl(bool on);
  void SetStabilityControl(bool on);

  void BindHandlers(engine::HandlerTable& table) override;
};

// Counts the player's car (tag "Player") entering and leaving its trigger volume.
class TriggerCounter : public engine::Component {
 public:
  engine::Ref<engine::Text> readout;  // "enters N leaves M"; may be empty
  int enters = 0;
  int leaves = 0;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerLeave(engine::Collider& other) override;

 private:
  void Show();
};

// Logs every collision of its object: "<object> hit <other> <other's tag>".
class CollisionLog : public engine::Component {
 public:
  void OnCollisionEnter(const engine::Collision& collision) override;
};

}  // namespace backlot::content
