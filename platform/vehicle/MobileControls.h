#pragma once
// How the player drives: the on-screen controls of phones (touch buttons, a steering wheel to
// turn with a finger, or tilting the device) and the keyboard of desktop builds.
//
// The scheme is one setting for the whole run (the settings screen writes it); the on-screen
// controls show the parts of the scheme in use. CarUserControl, on a car, turns what the player
// does into the car's inputs.
#include "platform/core/Component.h"
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"
#include "platform/math/Math.h"
#include "platform/vehicle/CarController.h"

#include <string_view>
#include <vector>

namespace engine {

class SceneObject;
class VehicleCamera;

enum class MobileControlScheme { TouchButtons, SteeringWheel, Tilt };
std::string_view MobileControlSchemeName(MobileControlScheme scheme);

// The run's control scheme, one per engine. Touch buttons until someone sets another.
class MobileControlSettings final : public Service {
 public:
  explicit MobileControlSettings(Engine&) {}
  MobileControlScheme scheme = MobileControlScheme::TouchButtons;
  // The player was told, since tilt was last chosen, that there is no sensor to tilt.
  bool noTiltNoticeShown = false;
};
MobileControlScheme GetMobileControlScheme();
void SetMobileControlScheme(MobileControlScheme scheme);

// What the on-screen controls ask for this frame.
struct MobileInput {
  float throttle = 0.0f;  // 0..1: the accelerator button
  float brake = 0.0f;     // 0..1: the brake button (reverses from a near stop, see CarUserControl)
  float steer = 0.0f;     // -1..1
  bool handbrake = false;
  bool boost = false;
  bool changeCamera = false;  // the change-view button went down this frame
  bool touched = false;       // any control is held or was pressed this frame
};

// On the group of on-screen driving controls. Reads every finger (and the mouse, when no finger
// is down) against the controls' rectangles each frame, so several can be held at once.
class MobileControls final : public Component {
 public:
  static Ref<MobileControls> instance;  // the controls enabled last

  Ref<SceneObject> throttleButton;
  Ref<SceneObject> brakeButton;
  Ref<SceneObject> leftButton;          // touch-button scheme only
  Ref<SceneObject> rightButton;         // touch-button scheme only
  Ref<SceneObject> handbrakeButton;
  Ref<SceneObject> boostButton;
  Ref<SceneObject> changeCameraButton;
  Ref<SceneObject> steeringWheel;       // steering-wheel scheme only; turned with the finger
  float steeringWheelMaxAngle = 200.0f;    // degrees the wheel turns each way
  float steeringWheelReturnSpeed = 600.0f; // degrees per second back to the centre when let go
  float buttonSteerSpeed = 5.0f;           // steer per second while an arrow is held
  float tiltSensitivity = 2.2f;            // steer per g of sideways tilt
  float tiltDeadZone = 0.06f;              // g of tilt either side of the neutral that does nothing
  float tiltNeutralLimit = 0.35f;          // g: the most sideways tilt calibration takes as level

  // Shown when the tilt scheme is chosen on a device with no accelerometer; the arrows stand in.
  static constexpr const char* kNoTiltSensorNotice = "No tilt sensor found: steer with the arrows";

  // What the controls ask for this frame (worked out once per frame, on first use).
  const MobileInput& Output();
  // Degrees the on-screen wheel is turned (positive: clockwise, to the right).
  float SteeringWheelAngle() const { return wheelAngle_; }
  // Tilt: the way the device is held now becomes level (within tiltNeutralLimit). Done by itself
  // with the first reading after the controls come up or the scheme turns to tilt.
  void CalibrateTilt() { tiltCalibrated_ = false; }
  float TiltNeutral() const { return tiltNeutral_; }
  // The tilt scheme is chosen but the device has no accelerometer: the arrows steer instead.
  bool TiltFallback() const { return tiltFallback_; }

  void ListReferences(ReferenceList& refs) override;
  void OnEnable() override;
  void OnFrame() override { Output(); }

 private:
  struct Finger {
    int id;
    Vec2 position;
    bool down, began;
  };

  void Read();
  bool Held(const SceneObject* control, const std::vector<Vec2>& points) const;
  bool Pressed(const SceneObject* control, const std::vector<Vec2>& points) const;
  Vec2 ToCanvas(const SceneObject* control, Vec2 pixels) const;

  MobileInput output_;
  float arrowSteer_ = 0.0f;
  float wheelAngle_ = 0.0f;
  uint64_t readFrame_ = 0;   // frame the output was worked out in
  int wheelFinger_ = -1;     // finger turning the wheel; -1 none, -2 the mouse
  float wheelGrabAngle_ = 0.0f;
  float wheelAngleAtGrab_ = 0.0f;
  bool tiltCalibrated_ = false;
  float tiltNeutral_ = 0.0f;  // g of sideways tilt taken as level
  bool tiltFallback_ = false;
  MobileControlScheme lastScheme_ = MobileControlScheme::TouchButtons;
  std::vector<Finger> fingers_;  // this frame's fingers (the mouse as one), kept for their capacity
  std::vector<Vec2> held_, began_;
};

// On a car: the player's keyboard (W/S or the arrows, A/D, space for the handbrake, shift for
// boost, C to change the view), the "Horizontal" axis and the on-screen controls become the car's
// inputs. Leaves the car alone while it is driven by a script or the autopilot, and in the garage.
// The brake (S, down arrow, the brake button) reverses once the car has nearly stopped.
class CarUserControl final : public Component {
 public:
  bool useKeyboard = true;
  bool useMobileControls = true;
  Ref<VehicleCamera> camera;  // gets the change-view presses; empty: the first follow camera found

  void ListReferences(ReferenceList& refs) override;
  void OnFrame() override;

 private:
  Ref<CarController> car_;
};

// A "MobileControls" group under `canvas` with the buttons "Throttle", "Brake", "Left", "Right",
// "Handbrake", "Boost", "ChangeCamera" and the "SteeringWheel", placed for two thumbs.
MobileControls* BuildMobileControls(SceneObject* canvas);

}  // namespace engine
