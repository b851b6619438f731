/*
 * Places the player's view of a car once per late frame. The switch methods only record which view
 * is wanted; OnLateFrame then finds the car, works out position, rotation and lens angle for that
 * view, adds any shake and writes the pose to this object, with the engine camera below it taking
 * the lens angle. Two pieces of state tie the methods together: snapped_, which when false makes
 * the next behind view jump instead of glide, and switchCount_, which remembers the player's
 * chosen view while the cinematic one runs.
 */
#include "platform/vehicle/VehicleCamera.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/vehicle/VehicleSceneManager.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Heading in degrees from world +Z towards +X: a forward of (1, 0, 0) gives 90. Pitch and roll of
// the car drop out.
float Yaw(const Transform& t) {
  Vec3 f = t.Forward();
  return std::atan2(f.x, f.z) * Rad2Deg;
}

// Orbit pose around a car: `angle` degrees from its nose, to the right.
void OrbitPose(Vec3 car, float yaw, float angle, float radius, float height, Vec3& position, Quat& rotation) {
  // At angle 0 the camera stands ahead of the nose, since the offset points along +Z before it is
  // turned. It aims 0.8 m above the car's origin.
  position = car + engine::Rotate(FromEuler({0.0f, yaw + angle, 0.0f}), Vec3(0.0f, 0.0f, radius)) + Vec3(0.0f, height, 0.0f);
  Vec3 look = car + Vec3(0.0f, 0.8f, 0.0f) - position;
  rotation = LookRotation(Normalized(look));
}

}  // namespace

// --- cinematic rig -----------------------------------------------------------------------------------

void CinematicCamera::Pose(Vec3 carPosition, float carYaw, Vec3& position, Quat& rotation) const {
  OrbitPose(carPosition, carYaw, angle_, radius, height, position, rotation);
}

// The wrap keeps the angle small however long the orbit runs: 359 plus 1.8 becomes 0.8.
void CinematicCamera::OnLateFrame() { angle_ = std::fmod(angle_ + orbitSpeed * GameClock().UnscaledDelta(), 360.0f); }

// --- follow camera ---------------------------------------------------------------------------------

void VehicleCamera::OnEnable() { snapped_ = false; }

// Resolved anew on each call, so with an empty target a change of player car is followed from the
// next late frame.
CarController* VehicleCamera::Target() const {
  if (CarController* car = target.Get()) return car;
  return VehicleSceneManager::Get().PlayerCar();
}

Camera* VehicleCamera::EngineCamera() const { return Owner()->GetInChildren<Camera>(true); }

SceneObject* VehicleCamera::HoodPoint() const {
  if (SceneObject* point = hoodCamera.Get()) return point;
  CarController* car = Target();
  return car ? car->Owner()->FindDescendant("HoodCamera") : nullptr;
}

bool VehicleCamera::HoodViewAvailable() const { return useHoodView && HoodPoint() != nullptr; }

void VehicleCamera::ShowInteriorLight(bool on) {
  if (SceneObject* light = VehicleSceneManager::Get().InteriorLight()) light->SetActive(on);
}

void VehicleCamera::SetViewMode(VehicleCameraMode mode) {
  // The fallback comes before the comparison with mode_, so asking for an unavailable hood view
  // while already behind the car does not interrupt the smooth following.
  if (mode == VehicleCameraMode::Hood && !HoodViewAvailable()) mode = VehicleCameraMode::Behind;
  if (mode != mode_) snapped_ = false;
  // The orbit restarts only on entering the view; selecting it again while it runs leaves the
  // angle alone.
  if (mode == VehicleCameraMode::Cinematic && mode_ != VehicleCameraMode::Cinematic) {
    if (CinematicCamera* rig = cinematicCamera.Get()) rig->Restart();
    orbitAngle_ = 35.0f;
  }
  mode_ = mode;
}

void VehicleCamera::ChangeCamera() {
  // The counter is not advanced here, so the player gets back the view they had before the
  // cinematic one.
  if (mode_ == VehicleCameraMode::Cinematic) {
    SpeedCamSuccess_ResumeCamera();
    return;
  }
  switchCount_ = (switchCount_ + 1) % 2;
  if (switchCount_ == 1 && HoodViewAvailable()) {
    SetViewMode(VehicleCameraMode::Hood);
    ShowInteriorLight(true);
  } else {
    // Without a hood view the counter returns to 0, so the next press tries the hood again.
    switchCount_ = 0;
    SetViewMode(VehicleCameraMode::Behind);
    ShowInteriorLight(false);
  }
}

void VehicleCamera::GameplayStartAnimationCam() {
  if (CinematicViewAvailable()) SetViewMode(VehicleCameraMode::Cinematic);
}

void VehicleCamera::SpeedCamSuccess_ResumeCamera() {
  if (switchCount_ == 0) {
    SetViewMode(VehicleCameraMode::Behind);
    ShowInteriorLight(false);
  } else if (HoodViewAvailable()) {
    SetViewMode(VehicleCameraMode::Hood);
    ShowInteriorLight(true);
  } else {
    mode_ = VehicleCameraMode::Behind;  // so the change below is a regular one, not a return
    // Moves the counter from 1 to 0 and so ends behind the car with the light off. Were mode_
    // still Cinematic, ChangeCamera would call this method again without end.
    ChangeCamera();
  }
}

void VehicleCamera::OnLateFrame() {
  CarController* car = Target();
  if (!car) return;
  Transform& me = Owner()->GetTransform();
  const Transform& ct = car->GetTransform();
  const Vec3 carPos = ct.Position();
  const float yaw = Yaw(ct);
  const float dt = GameClock().Delta();
  Camera* cam = EngineCamera();

  Vec3 position = me.Position();
  Quat rotation = me.Rotation();
  float fov = fieldOfView;
  switch (mode_) {
    case VehicleCameraMode::Hood: {
      SceneObject* point = HoodPoint();
      if (point) {
        position = point->GetTransform().Position();
        rotation = point->GetTransform().Rotation();
        // Over the front edge of the body, so the road ahead fills the view rather than the hood.
        const BoxCollider* body = car->Owner()->GetInChildren<BoxCollider>(true);
        // The body's box gives the middle of its top front edge, and the car's own rotation then
        // replaces that of the hood point. A trigger box is no body shape, so the hood point's
        // pose stands.
        if (body && !body->IsTrigger()) {
          const Vec3 half = body->Size() * 0.5f;
          const Vec3 edge = body->Owner()->GetTransform().TransformPoint(body->Center() + Vec3(0.0f, half.y, half.z));
          position = edge + ct.Up() * hoodEyeHeight - ct.Forward() * hoodSetBack;
          rotation = ct.Rotation() * FromEuler({hoodPitch, 0.0f, 0.0f});
        }
        fov = hoodFieldOfView;
        break;
      }
      // The hood point can vanish after the view was chosen; the view then stays Behind until
      // another is selected.
      mode_ = VehicleCameraMode::Behind;
      [[fallthrough]];
    }
    case VehicleCameraMode::Behind: {
      Vec3 back = Normalized(ProjectOnPlane(ct.Forward(), Vec3(0.0f, 1.0f, 0.0f)));
      // A car pointing straight up or down has no forward left on the ground plane, so world +Z
      // stands in. A usable direction has length 1 and passes the test.
      if (Magnitude(back) < 0.5f) back = Vec3(0.0f, 0.0f, 1.0f);
      const Vec3 look = carPos + Vec3(0.0f, lookHeight, 0.0f);
      Vec3 want = carPos - back * distance + Vec3(0.0f, height, 0.0f);
      // In front of any wall between the car and the camera.
      RaycastHit hit;
      // Cast from the look point outwards, so the hit is the wall nearest the car. The 0.25 m
      // along its normal keeps the camera off the surface.
      if (Physics::Of(*this).Linecast(look, want, obstacleMask, hit, QueryTriggers::Ignore, car->Body()))
        want = hit.point + hit.normal * 0.25f;
      // The exponential makes the pace independent of frame rate: at sharpness 7 and 1/60 s the
      // camera closes about 11% of the gap. With dt at 0 it stays put.
      const float blend = snapped_ ? 1.0f - std::exp(-followSharpness * dt) : 1.0f;
      position = Lerp(me.Position(), want, blend);
      // Aimed from the blended position, not the wanted one, so the look point stays centred while
      // the camera lags.
      rotation = LookRotation(Normalized(look - position));
      // With the defaults, 100 km/h gives 60 + 12 * 0.5 = 66 degrees.
      fov = fieldOfView + speedFieldOfView * Clamp01(car->SpeedKmh() / 200.0f);
      break;
    }
    case VehicleCameraMode::Cinematic: {
      if (CinematicCamera* rig = cinematicCamera.Get()) {
        rig->Pose(carPos, yaw, position, rotation);
        fov = rig->fieldOfView;
      } else {
        orbitAngle_ = std::fmod(orbitAngle_ + 18.0f * GameClock().UnscaledDelta(), 360.0f);
        OrbitPose(carPos, yaw, orbitAngle_, 8.0f, 2.4f, position, rotation);
        fov = 50.0f;
      }
      break;
    }
  }
  snapped_ = true;
  shakeOffset_ = 0.0f;
  if (shakeLeft_ > 0.0f) {
    // Two unrelated wobbles across and up the view, fading linearly to nothing.
    shakeClock_ += dt;
    shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
    // A shake of 0.2 m over 0.5 s with 0.1 s left has an amount of 0.04 m.
    const float amount = shakeMetres_ * (shakeSeconds_ > 0.0f ? shakeLeft_ / shakeSeconds_ : 0.0f);
    const Vec3 wobble(std::sin(shakeClock_ * 71.0f), std::sin(shakeClock_ * 53.0f + 1.3f), 0.0f);
    // Turned by the view's rotation, so the wobble runs across and up the picture whichever way
    // the camera faces.
    position += engine::Rotate(rotation, wobble * amount);
    shakeOffset_ = Magnitude(wobble * amount);
  }
  me.SetPose(position, rotation);
  if (cam) cam->fieldOfView = fov;
}

void VehicleCamera::Shake(float metres, float seconds) {
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(metres > 0.0f) || !(seconds > 0.0f)) return;
  // Compares with what is left of the running shake, not its initial strength: 0.3 m over 0.6 s
  // with 0.2 s left counts as 0.1 m, so a new 0.15 m shake takes over and a 0.05 m one is dropped.
  const float now = shakeSeconds_ > 0.0f ? shakeMetres_ * shakeLeft_ / shakeSeconds_ : 0.0f;
  if (metres < now) return;
  shakeMetres_ = metres;
  shakeSeconds_ = seconds;
  shakeLeft_ = seconds;
  shakeClock_ = 0.0f;
}

void VehicleCamera::BindHandlers(HandlerTable& table) {
  table.Add("ChangeCamera", &VehicleCamera::ChangeCamera);
  table.Add("GameplayStartAnimationCam", &VehicleCamera::GameplayStartAnimationCam);
  table.Add("SpeedCamSuccess_ResumeCamera", &VehicleCamera::SpeedCamSuccess_ResumeCamera);
}

VehicleCamera* BuildVehicleCamera(SceneObject* parent, std::string name) {
  Engine& e = Eng();
  Engine::BuildScope build(e);
  SceneObject* root = e.CreateObject(std::move(name), parent);
  auto* follow = root->Add<VehicleCamera>();
  // The lens must be a descendant of the root: EngineCamera looks for it there, and it is carried
  // along by the pose set on the root.
  SceneObject* lens = e.CreateObject("MainCamera", root);
  lens->SetTag(Camera::MainCameraTag);
  lens->Add<Camera>();
  return follow;
}

void VehicleCamera::ListReferences(ReferenceList& refs) {
  refs.Add("target", target);
  refs.Add("hoodCamera", hoodCamera);
  refs.Add("cinematicCamera", cinematicCamera);
}

}  // namespace engine
