/*
 * Runs the garage camera from the physics step: first the field of view, then the orbit, then any
 * glide. The flags CanScroll and StartLerp pass control between orbit and glide: starting a glide
 * stops the orbit, and only arriving home starts it again. DefaultPosition records the orbit while
 * it runs and becomes the goal of the way back.
 */
#include "garage/UltimateGarageCam.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/render/Camera.h"

namespace backlot {

engine::Ref<UltimateGarageCam> UltimateGarageCam::instance;

engine::Camera* UltimateGarageCam::ViewCamera() const {
  if (auto* own = Owner()->Get<engine::Camera>()) return own;
  return engine::Camera::Main();
}

void UltimateGarageCam::ApplyFOVSettings(float fov) {
  requiredFOV = fov;
  canStartFOV = true;
}

void UltimateGarageCam::OnEnable() {
  // From 20 degrees to 40 at one degree per step, the easing takes 20 physics steps.
  if (engine::Camera* cam = ViewCamera()) cam->fieldOfView = kSwitchOnFOV;
  ApplyFOVSettings(kOrbitFOV);
}

void UltimateGarageCam::OnStart() {
  instance = this;
  // Only logged: the field of view then falls back to the main camera through ViewCamera.
  if (!Owner()->Get<engine::Camera>()) engine::log::Error("{}", kNotACamera);
  TakeStartPose();
}

void UltimateGarageCam::InitialPosition() { StartGlide(DefaultPosition.Get(), true); }

void UltimateGarageCam::CameraLerp(engine::SceneObject* lerpTransform) {
  if (!lerpTransform) {
    engine::log::Error("{}", kNoLerpTransform);
    return;
  }
  StartGlide(lerpTransform, false);
}

void UltimateGarageCam::StartGlide(engine::SceneObject* destination, bool home) {
  startTime = static_cast<float>(engine::GameClock().GameTime());
  isAuomated = false;
  CanScroll = false;
  isInitialPosition = home;
  CurrentTransform = Owner();
  DestinationTransform = destination;
  // Measured once, as the fixed divisor for the glide's progress.
  TotalDistance = destination ? engine::Distance(GetTransform().Position(), destination->GetTransform().Position()) : 0.0f;
  StartLerp = true;
}

// One degree (fovSpeed) per step towards requiredFOV; over once the sample was within a degree.
void UltimateGarageCam::FOVStep() {
  if (!canStartFOV) return;
  engine::Camera* cam = ViewCamera();
  if (!cam) return;
  currentFOV = cam->fieldOfView;
  if (currentFOV < requiredFOV) {
    cam->fieldOfView += fovSpeed;
    // Tests the value sampled before the step: going to 40, a sample of 39 is raised to 40 and
    // ends the easing.
    if (currentFOV >= requiredFOV - 1.0f) canStartFOV = false;
  } else if (currentFOV > requiredFOV) {
    cam->fieldOfView -= fovSpeed;
    if (currentFOV <= requiredFOV + 1.0f) canStartFOV = false;
  }
}

void UltimateGarageCam::GlideStep() {
  const engine::SceneObject* goal = DestinationTransform.Get();
  const engine::SceneObject* target = MainTarget.Get();
  if (!goal) {  // the goal is gone: nothing to glide to, the camera stays where it is
    StartLerp = false;
    return;
  }
  const engine::Vec3 to = goal->GetTransform().Position();
  // A glide shorter than the arrival distance is over at its first step (and never divides by 0).
  const float elapsed = static_cast<float>(engine::GameClock().GameTime()) - startTime;
  // With 3 m and a speed of 1.5, t is 0.5 after one second and 1 after two.
  const float t = TotalDistance < kArrival ? 1.0f : engine::Clamp01(elapsed * lerpSpeed / TotalDistance);
  engine::Transform& self = GetTransform();
  self.SetPosition(engine::SlerpPositions(self.Position(), to, t));
  if (engine::Distance(self.Position(), to) < kArrival) {
    StartLerp = false;
    // Only a glide home hands over to the orbit; a drag left from before is dropped so it does not
    // turn the camera on resuming.
    if (isInitialPosition) {
      isAuomated = true;
      CanScroll = true;
      dragging = false;
    }
  }
  if (target) self.LookAt(target->GetTransform().Position());
}

void UltimateGarageCam::OnPhysicsStep() {
  // Comes before the target test, so the easing also runs with nothing to orbit.
  FOVStep();
  const engine::SceneObject* target = MainTarget.Get();
  if (!target) return;  // the camera stays where it is; a glide waits
  if (CanScroll) {
    // Stops during a glide, because CanScroll is off then, so the goal of a glide home holds
    // still.
    if (engine::SceneObject* home = DefaultPosition.Get()) home->GetTransform().SetPosition(GetTransform().Position());
    OrbitStep(*target, AutoRotateSpeed);
  }
  if (StartLerp) GlideStep();
}

void UltimateGarageCam::ListReferences(engine::ReferenceList& refs) {
  refs.Add("MainTarget", MainTarget);
  refs.Add("DefaultPosition", DefaultPosition);
}

void UltimateGarageCam::BindHandlers(engine::HandlerTable& table) {
  table.Add("InitialPosition", &UltimateGarageCam::InitialPosition);
  table.Add("ApplyFOVSettings", &UltimateGarageCam::ApplyFOVSettings);
}

}  // namespace backlot
