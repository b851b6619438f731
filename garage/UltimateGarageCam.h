#pragma once
// The garage's orbiting camera: it circles the car on show by itself, turns with a drag, zooms
// with the wheel, keeps in front of obstacles, glides back to its orbit after a screen change (or
// to another point, and stays), and eases its field of view in when it is switched on.
//
// Glides move the camera along the spherical interpolation about the world origin (the car on
// show stands there) from where it is now towards the goal, so each step covers a growing part
// of what is left; a glide ends within 0.01 m of its goal.
#include "garage/GarageOrbit.h"

namespace engine {
class Camera;
}

namespace backlot {

class UltimateGarageCam : public GarageOrbit {
 public:
  static constexpr const char* kNotACamera = "Ultimate Garage Camera should only be added to a camera";
  static constexpr const char* kNoLerpTransform =
      "Ultimate Garage Camera: Please assign the transform in the function parameter";
  static constexpr float kArrival = 0.01f;      // m: a glide this near its goal is over
  static constexpr float kSwitchOnFOV = 20.0f;  // degrees the camera starts from when switched on
  static constexpr float kOrbitFOV = 40.0f;     // and eases to

  static engine::Ref<UltimateGarageCam> instance;  // published when the scene starts

  engine::Ref<engine::SceneObject> MainTarget;       // what the camera orbits and looks at; may be empty
  engine::Ref<engine::SceneObject> DefaultPosition;  // follows the camera while it orbits: where a glide home ends
  float AutoRotateSpeed = 20.0f;
  float lerpSpeed = 1.5f;                             // glide speed
  float startTime = 0.0f;                             // game time the glide began, s
  engine::Ref<engine::SceneObject> CurrentTransform;  // the glide's start: the camera itself
  engine::Ref<engine::SceneObject> DestinationTransform;  // the glide's goal
  float TotalDistance = 0.0f;                         // m from the camera to the goal when the glide began
  bool StartLerp = false;                             // a glide is under way
  bool CanScroll = true;                              // the orbit runs
  bool isInitialPosition = false;                     // the glide goes home, and the orbit resumes there
  float currentFOV = 0.0f;                            // field of view when last sampled, degrees
  float requiredFOV = kOrbitFOV;                      // field of view being eased to, degrees
  bool canStartFOV = false;                           // the easing runs
  float fovSpeed = 1.0f;                              // degrees per physics step

  UltimateGarageCam() { dragSpeed = 3.0f; smoothTime = 20.0f; }

  // Glide back to DefaultPosition, then orbit again with auto-rotation on.
  void InitialPosition();
  // Glide to `lerpTransform` and stay there (the orbit stays off until InitialPosition).
  void CameraLerp(engine::SceneObject* lerpTransform);
  void SwitchFocusPoint(engine::SceneObject* focuspoint) { MainTarget = focuspoint; }
  void ApplyFOVSettings(float fov);

  void ListReferences(engine::ReferenceList& refs) override;
  void BindHandlers(engine::HandlerTable& table) override;
  void OnEnable() override;
  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  // The camera whose field of view eases: this object's, else the main camera.
  engine::Camera* ViewCamera() const;
  void StartGlide(engine::SceneObject* destination, bool home);
  void FOVStep();
  void GlideStep();
};

}  // namespace backlot
