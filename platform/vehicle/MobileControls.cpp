/*
 * Turns touches, the mouse, tilt and the keyboard into driving inputs for the player's car, and
 * builds the on-screen pads. CarUserControl::OnFrame asks MobileControls::Output for the frame's
 * input; the first call in a frame runs Read, which shows the pads of the chosen scheme, tests the
 * fingers against them and works out the steering. OnFrame then merges the result with the keys
 * and hands one CarInputs to the car. The two classes meet through the static
 * MobileControls::instance, while the chosen scheme is kept in the MobileControlSettings service,
 * outside the controls themselves.
 */
#include "platform/vehicle/MobileControls.h"

#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>

namespace engine {

std::string_view MobileControlSchemeName(MobileControlScheme scheme) {
  switch (scheme) {
    case MobileControlScheme::TouchButtons: return "touch buttons";
    case MobileControlScheme::SteeringWheel: return "steering wheel";
    case MobileControlScheme::Tilt: return "tilt";
  }
  // Reached for a value outside the enum, which then reads as touch buttons.
  return "touch buttons";
}

MobileControlScheme GetMobileControlScheme() { return Eng().GetService<MobileControlSettings>().scheme; }
void SetMobileControlScheme(MobileControlScheme scheme) {
  auto& settings = Eng().GetService<MobileControlSettings>();
  // Only a real change of scheme lets the missing-sensor notice show again; setting tilt while it
  // is already chosen stays quiet.
  if (settings.scheme != scheme) settings.noTiltNoticeShown = false;
  settings.scheme = scheme;
}

// --- on-screen controls ------------------------------------------------------------------------------

Ref<MobileControls> MobileControls::instance;

// The set enabled last becomes the one CarUserControl reads. The wheel grip and the tilt
// calibration are dropped, so steering needs a new touch on the wheel or a new neutral reading.
void MobileControls::OnEnable() {
  instance = this;
  output_ = {};
  readFrame_ = 0;
  wheelFinger_ = -1;
  tiltCalibrated_ = false;
}

// Needs a non-null control; Held and the wheel code check that first. Without a rect or a canvas
// the pixels come back unconverted.
Vec2 MobileControls::ToCanvas(const SceneObject* control, Vec2 pixels) const {
  auto* rect = control->Get<UIRect>();
  Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
  if (!canvas) return pixels;
  return canvas->ScreenToCanvas(pixels, Eng().GetService<EventSystem>().ScreenSize());
}

// True when at least one of the points lies in the control's rectangle. A missing or hidden
// control counts as not held, so the pads of a scheme not in use cannot steer.
bool MobileControls::Held(const SceneObject* control, const std::vector<Vec2>& points) const {
  // No finger down (the usual frame): nothing to test, and no walk up the hierarchy.
  if (points.empty() || !control || !control->ActiveInHierarchy()) return false;
  auto* rect = control->Get<UIRect>();
  if (!rect) return false;
  Rect r = rect->WorldRect();
  for (Vec2 p : points)
    if (r.Contains(ToCanvas(control, p))) return true;
  return false;
}

// The same test as Held; what makes it a press is the list passed in, the points of fingers that
// went down this frame.
bool MobileControls::Pressed(const SceneObject* control, const std::vector<Vec2>& points) const {
  return Held(control, points);
}

const MobileInput& MobileControls::Output() {
  const uint64_t frame = GameClock().FrameCount();
  // Read moves the arrows' steer and the wheel by a frame's worth of time, so a second Read in the
  // same frame would move them twice as far.
  if (readFrame_ != frame) {
    readFrame_ = frame;
    Read();
  }
  return output_;
}

void MobileControls::Read() {
  Input& input = Eng().GetService<Input>();
  const float dt = GameClock().UnscaledDelta();
  const MobileControlScheme chosen = GetMobileControlScheme();
  // Leaving tilt and coming back takes a new neutral position, as the device may be held
  // differently by then.
  if (chosen != lastScheme_) tiltCalibrated_ = false;
  lastScheme_ = chosen;
  // Tilt with nothing to tilt would be a dead control: the arrows stand in, and the player is
  // told once (until tilt is chosen again).
  tiltFallback_ = chosen == MobileControlScheme::Tilt && !input.HasAccelerometer();
  if (tiltFallback_) {
    auto& settings = Eng().GetService<MobileControlSettings>();
    if (!settings.noTiltNoticeShown) {
      settings.noTiltNoticeShown = true;
      log::Info("Tilt steering chosen with no accelerometer: the on-screen arrows steer");
      Eng().GetService<Toast>().Show(kNoTiltSensorNotice, 4.0f, ToastPosition::Top);
    }
  }
  // The setting itself stays on tilt, so tilt takes over again on the first frame an accelerometer
  // is there.
  const MobileControlScheme scheme = tiltFallback_ ? MobileControlScheme::TouchButtons : chosen;

  // Only the parts of the scheme in use are shown.
  auto show = [](const Ref<SceneObject>& o, bool on) {
    if (SceneObject* obj = o.Get(); obj && obj->ActiveSelf() != on) obj->SetActive(on);
  };
  show(leftButton, scheme == MobileControlScheme::TouchButtons);
  show(rightButton, scheme == MobileControlScheme::TouchButtons);
  show(steeringWheel, scheme == MobileControlScheme::SteeringWheel);

  // Fingers down now, and those that went down this frame; the mouse stands in for a finger.
  // The lists are members, cleared each frame, so a frame with fingers down allocates nothing
  // once they have grown to the most fingers seen.
  std::vector<Vec2>& held = held_;
  std::vector<Vec2>& began = began_;
  std::vector<Finger>& fingers = fingers_;
  held.clear();
  began.clear();
  fingers.clear();
  for (const Touch& t : input.Touches()) {
    // A lifted finger stays in the list with down false, so it presses no pad and the wheel lets
    // go of it.
    bool down = t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
    fingers.push_back({t.id, t.position, down, t.phase == TouchPhase::Began});
  }
  // The id -2 keeps the mouse apart from -1, which in wheelFinger_ means no finger. PointerDown is
  // asked too, so a click released within the same frame still counts as begun.
  if (input.TouchCount() == 0 && (input.PointerHeld(0) || input.PointerDown(0)))
    fingers.push_back({-2, input.PointerPosition(), input.PointerHeld(0), input.PointerDown(0)});
  for (const Finger& f : fingers) {
    if (f.down) held.push_back(f.position);
    if (f.began) began.push_back(f.position);
  }

  MobileInput out;
  out.throttle = Held(throttleButton.Get(), held) ? 1.0f : 0.0f;
  out.brake = Held(brakeButton.Get(), held) ? 1.0f : 0.0f;
  out.handbrake = Held(handbrakeButton.Get(), held);
  out.boost = Held(boostButton.Get(), held);
  // Tested against new touches, so a finger resting on the pad changes the view once and not every
  // frame.
  out.changeCamera = Pressed(changeCameraButton.Get(), began);

  CarController* car = VehicleSceneManager::Get().PlayerCar();
  const float multiplier = car ? car->SteeringWheelMultiplier() : 1.0f;
  bool steering = false;
  switch (scheme) {
    case MobileControlScheme::TouchButtons: {
      // Both arrows together cancel out: 1 - 1 = 0, and the steer drifts back to the middle.
      float want = (Held(rightButton.Get(), held) ? 1.0f : 0.0f) - (Held(leftButton.Get(), held) ? 1.0f : 0.0f);
      steering = want != 0.0f;
      arrowSteer_ = MoveTowards(arrowSteer_, want, buttonSteerSpeed * dt);
      out.steer = arrowSteer_;
      break;
    }
    case MobileControlScheme::SteeringWheel: {
      SceneObject* wheel = steeringWheel.Get();
      auto* rect = wheel ? wheel->Get<UIRect>() : nullptr;
      const Finger* grip = nullptr;
      // The grip follows the finger's id, not its place, so it holds when the finger slides off
      // the wheel.
      for (const Finger& f : fingers)
        if (f.id == wheelFinger_ && f.down) grip = &f;
      if (!grip) wheelFinger_ = -1;
      // A finger must go down on the wheel to take it; one that slides onto it from elsewhere does
      // not.
      if (!grip && rect)
        for (const Finger& f : fingers)
          if (f.began && rect->WorldRect().Contains(ToCanvas(wheel, f.position))) {
            grip = &f;
            wheelFinger_ = f.id;
            Vec2 d = ToCanvas(wheel, f.position) - rect->WorldRect().Center();
            wheelGrabAngle_ = std::atan2(d.x, d.y) * Rad2Deg;
            wheelAngleAtGrab_ = wheelAngle_;
          }
      if (grip && rect) {
        // Clockwise from the top, as a driver turns a wheel to the right.
        Vec2 d = ToCanvas(wheel, grip->position) - rect->WorldRect().Center();
        // Within one canvas unit of the hub the angle is meaningless and would jump, so the wheel
        // keeps its last angle.
        if (d.x * d.x + d.y * d.y > 1.0f) {
          float now = std::atan2(d.x, d.y) * Rad2Deg;
          // DeltaAngle takes the short way round: from 170 to -170 degrees is +20, not -340. As
          // the next step starts from the clamped angle, turning past the limit builds up no
          // slack, and turning back moves the wheel at once.
          wheelAngle_ = Clamp(wheelAngleAtGrab_ + DeltaAngle(wheelGrabAngle_, now), -steeringWheelMaxAngle, steeringWheelMaxAngle);
          // Keep the grab point under the finger so turning past half a circle works.
          wheelGrabAngle_ = now;
          wheelAngleAtGrab_ = wheelAngle_;
        }
        steering = true;
      } else {
        wheelAngle_ = MoveTowards(wheelAngle_, 0.0f, steeringWheelReturnSpeed * dt);
      }
      if (wheel) wheel->GetTransform().SetLocalEulerAngles({0.0f, 0.0f, -wheelAngle_});
      // A multiplier above 1 reaches full steer sooner: with 2, half the maximum angle already
      // gives 1. Without a car it is 1.
      out.steer = Clamp(wheelAngle_ / steeringWheelMaxAngle * multiplier, -1.0f, 1.0f);
      break;
    }
    case MobileControlScheme::Tilt: {
      const Vec3 a = input.Acceleration();
      // No reading yet (a sensor reports after it is opened): wait for one to calibrate on.
      if (!tiltCalibrated_ && a.x * a.x + a.y * a.y + a.z * a.z > 0.25f) {
        tiltCalibrated_ = true;
        // The way the device is held becomes straight ahead, up to the limit. With a limit of 0.3
        // and a first reading of 0.5, neutral is 0.3 and the other 0.2 still steers.
        tiltNeutral_ = Clamp(a.x, -tiltNeutralLimit, tiltNeutralLimit);
      }
      float x = tiltCalibrated_ ? a.x - tiltNeutral_ : 0.0f;
      // The dead zone is taken off the reading, so steer grows from zero at its edge without a
      // jump: with a zone of 0.05, 0.07 gives 0.02 and -0.07 gives -0.02.
      float live = std::fabs(x) <= tiltDeadZone ? 0.0f : x - (x > 0 ? tiltDeadZone : -tiltDeadZone);
      out.steer = Clamp(live * tiltSensitivity, -1.0f, 1.0f);
      steering = out.steer != 0.0f;
      break;
    }
  }
  // Steering counts while the player acts on it, not while the arrows' steer or the wheel runs
  // back to the middle.
  out.touched = out.throttle > 0 || out.brake > 0 || out.handbrake || out.boost || out.changeCamera || steering;
  output_ = out;
}

// --- the player's car ------------------------------------------------------------------------------

void CarUserControl::OnFrame() {
  if (!car_) car_ = Owner()->GetInParents<CarController>();
  CarController* car = car_.Get();
  // Returning before SetInputs leaves the inputs set by another driver alone.
  if (!car || car->externallyDriven) return;
  VehicleSceneManager& registry = VehicleSceneManager::Get();
  if (registry.MenuControllerPresent()) return;

  Input& input = Eng().GetService<Input>();
  float accelerate = 0.0f, slow = 0.0f, steer = 0.0f;
  bool handbrake = false, boost = false, changeView = false;
  if (useKeyboard) {
    if (input.Held(Key::W) || input.Held(Key::Up)) accelerate = 1.0f;
    if (input.Held(Key::S) || input.Held(Key::Down)) slow = 1.0f;
    steer = input.Axis("Horizontal");
    handbrake = input.Held(Key::Space);
    boost = input.Held(Key::LeftShift) || input.Held(Key::RightShift);
    changeView = input.Down(Key::C);
  }
  MobileControls* screen = useMobileControls ? MobileControls::instance.Get() : nullptr;
  if (screen && screen->IsLive()) {
    const MobileInput& m = screen->Output();
    accelerate = std::max(accelerate, m.throttle);
    slow = std::max(slow, m.brake);
    // Screen steer replaces the keyboard's only when it is not zero, so idle pads do not cancel
    // the keys.
    if (m.steer != 0.0f) steer = m.steer;
    handbrake = handbrake || m.handbrake;
    boost = boost || m.boost;
    changeView = changeView || m.changeCamera;
  }

  // One pedal brakes while the car rolls the other way and drives once it has nearly stopped.
  CarInputs in;
  const float along = car->ForwardSpeed();
  constexpr float kTurnover = 1.0f;  // m/s
  // Rolling back at 3 m/s, the accelerator brakes; at 0.5 m/s backwards it already drives forward.
  if (accelerate > 0.0f) {
    if (along < -kTurnover)
      in.brake = accelerate;
    else
      in.throttle = accelerate;
  }
  // The mirror case: at 10 m/s this pedal brakes, at 0.5 m/s it reverses. With both pedals down it
  // never reverses, as the accelerator has already claimed the throttle or the brake.
  if (slow > 0.0f) {
    if (along > kTurnover)
      in.brake = std::max(in.brake, slow);
    else if (accelerate == 0.0f)
      in.throttle = -slow;
  }
  in.steer = steer;
  in.handbrake = handbrake;
  in.boost = boost ? 1.0f : 0.0f;
  car->SetInputs(in);

  if (changeView) {
    VehicleCamera* cam = camera.Get();
    // The search runs only on a view change with no camera assigned, and its result is not stored.
    if (!cam) cam = Eng().FindComponent<VehicleCamera>();
    if (cam) cam->ChangeCamera();
  }
}

// --- building -----------------------------------------------------------------------------------------

namespace {

// A pad with its caption over it (the caption takes no taps).
SceneObject* Pad(SceneObject* parent, const char* name, Vec2 anchor, Vec2 at, Vec2 size, Color colour, const char* sprite,
                 const char* caption) {
  SceneObject* o = Eng().CreateObject(name, parent);
  auto* rect = o->Add<UIRect>();
  // With both anchors on one point the pad does not stretch with its parent, and sizeDelta is its
  // full size.
  rect->anchorMin = rect->anchorMax = anchor;
  rect->anchoredPosition = at;
  rect->sizeDelta = size;
  auto* image = o->Add<Image>(colour);
  image->sprite = sprite;
  SceneObject* label = Eng().CreateObject("Caption", o);
  label->Add<UIRect>()->Stretch();
  auto* text = label->Add<Text>(caption);
  // The tighter side decides: a 190 by 190 pad gives min(38, 57) = 38.
  text->fontSize = std::min(size.x * 0.2f, size.y * 0.3f);
  text->wrap = false;
  text->bold = true;
  text->color = Color{1.0f, 1.0f, 1.0f, 0.9f};
  return o;
}

}  // namespace

MobileControls* BuildMobileControls(SceneObject* canvas) {
  Engine& e = Eng();
  Engine::BuildScope build(e);
  SceneObject* root = e.CreateObject("MobileControls", canvas);
  root->Add<UIRect>()->Stretch();
  auto* controls = root->Add<MobileControls>();
  const Color pad{1.0f, 1.0f, 1.0f, 0.35f};
  const Vec2 left{0.0f, 0.0f}, right{1.0f, 0.0f}, topRight{1.0f, 1.0f};
  controls->leftButton = Pad(root, "Left", left, {150.0f, 150.0f}, {190.0f, 190.0f}, pad, "arrow_left", "\u25C0");
  controls->rightButton = Pad(root, "Right", left, {380.0f, 150.0f}, {190.0f, 190.0f}, pad, "arrow_right", "\u25B6");
  // The wheel overlaps the two arrow pads; this works because Read shows either the wheel or the
  // arrows.
  controls->steeringWheel = Pad(root, "SteeringWheel", left, {280.0f, 260.0f}, {380.0f, 380.0f}, pad, "steering_wheel", "");
  controls->throttleButton = Pad(root, "Throttle", right, {-150.0f, 200.0f}, {170.0f, 280.0f}, pad, "pedal_throttle", "GAS");
  controls->brakeButton = Pad(root, "Brake", right, {-350.0f, 160.0f}, {200.0f, 200.0f}, pad, "pedal_brake", "BRAKE");
  controls->handbrakeButton = Pad(root, "Handbrake", right, {-350.0f, 380.0f}, {160.0f, 130.0f}, pad, "handbrake", "HAND");
  controls->boostButton = Pad(root, "Boost", right, {-150.0f, 450.0f}, {150.0f, 130.0f}, pad, "boost", "BOOST");
  controls->changeCameraButton = Pad(root, "ChangeCamera", topRight, {-110.0f, -110.0f}, {130.0f, 130.0f}, pad, "camera", "VIEW");
  return controls;
}

void MobileControls::ListReferences(ReferenceList& refs) {
  refs.Add("throttleButton", throttleButton);
  refs.Add("brakeButton", brakeButton);
  refs.Add("leftButton", leftButton);
  refs.Add("rightButton", rightButton);
  refs.Add("handbrakeButton", handbrakeButton);
  refs.Add("boostButton", boostButton);
  refs.Add("changeCameraButton", changeCameraButton);
  refs.Add("steeringWheel", steeringWheel);
}

// car_ is not listed: OnFrame finds it among the parents.
void CarUserControl::ListReferences(ReferenceList& refs) {
  refs.Add("camera", camera);
}

}  // namespace engine
