#pragma once
// The city scene's mode controller. At scene start it spawns the chosen car at the spawn point,
// tunes it for the city and starts the cinematic opening; "PoliceChaseGameplay" picks the setup:
// 1 the police chase (the chase group shown; speed cameras, pedestrians and traffic hidden), else
// free roam (the reverse). It owns the chase switch, the car's light toggles, the pedestrians'
// voices and ragdolls, pause and leaving, the speed cameras' success sequence (in real time, so
// it runs through its own freeze; on this controller, so hiding the passed camera cannot stop it)
// and the two device-class presets.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class CarController;
class Collider;
class Image;
class SceneObject;
class Text;
class TweenAnimation;
class VehicleCamera;
}  // namespace engine

namespace backlot {

class Gameplay_Handler : public engine::Component {
 public:
  using Object = engine::Ref<engine::SceneObject>;
  using Sound = engine::Ref<engine::AudioSource>;

  static engine::Ref<Gameplay_Handler> instance;  // the scene's controller, published when the scene starts

  Object PlayerSpawnPoint;                 // where the car is spawned (position and heading)
  std::vector<Object> Vehicles;            // present in the scene; no rule uses it
  Object currentPlayer;                    // the spawned car; empty until the scene starts
  TemplateRef ragDollPrefab;               // ragdoll of the pedestrian hit last; empty until one is hit
  Object Pedestrian;                       // the pedestrian hit last; may be empty
  engine::Ref<engine::Collider> Pedestriancol;  // that pedestrian's collider; the ragdoll goes to its object
  Object PoliceChaseElements;              // police cars and everything else of the chase setup
  Object SpeedCamerasParent;               // all speed cameras
  Object PadestriansParent;                // all pedestrians
  Object TransficSpawner;                  // the traffic cars
  Object TrafficSettings;                  // the traffic's settings
  Object MobileControls;                   // on-screen driving controls
  engine::Ref<engine::Button> EngineStart_Btn;     // start control offered before driving
  engine::Ref<engine::VehicleCamera> PlayerCamera; // the follow camera
  Object CinematicCameraSystem;            // the cinematic camera rig
  Object SpeedCamSuccessAnim;              // present in the scene; no rule uses it
  Object SpeedCamFailedAnim;               // speed-camera failure banner
  Object CameraFlash;                      // present in the scene; no rule uses it
  engine::Ref<engine::Text> SpeedCamCurrentSpeedText;   // failure banner: the speed driven, km/h
  engine::Ref<engine::Text> SpeedCamRequiredSpeedText;  // failure banner: the speed asked for, km/h
  engine::Ref<engine::Image> FlashScreen;               // full-screen flash
  engine::Ref<engine::Text> SpeedCamRewardText;         // success reward text
  Object SpeedCamSuccessPanel;             // success panel
  Object PauseScreen;                      // pause panel
  Sound EngineStart;                       // present in the scene; no rule plays it
  Sound StreetFx;                          // pedestrian voices; the caller moves it to the pedestrian first
  Sound Sfx;                               // present in the scene; no rule plays it
  Sound PeopleDeathFx;                     // present in the scene; no rule plays it
  std::vector<std::shared_ptr<engine::AudioClip>> MenFx;    // male pedestrian voices
  std::vector<std::shared_ptr<engine::AudioClip>> WomenFx;  // female pedestrian voices
  Sound FlashAudio;                        // camera flash sound
  Sound SpeedCamSuccess_Sfx;               // speed-camera success sound
  Sound SpeedCamSuccess_Music;             // speed-camera success music
  Sound GameplayMusic;                     // background music
  engine::Ref<engine::Text> DistanceTravelled_Text;     // distance readout, "<metres> M"
  engine::Ref<engine::CarController> car_Controller;    // the spawned car's controller, kept by the car set-up
  std::vector<Object> ObjectsToTweek;      // costly scenery the device-class presets switch
  std::vector<engine::Ref<engine::TweenAnimation>> TAnimations;  // scratch list of PlayAnimations
  bool CanStartChasing = false;            // the chase flag; false until the chase is started

  // The cinematic lens of the speed cameras' success, degrees.
  static constexpr float kSpeedCamFieldOfView = 40.0f;
  // The success sequence's real-time waits: the car rolls on, then the freeze before the panel, s.
  static constexpr double kSpeedCamRollOn = 0.5, kSpeedCamFreeze = 1.0;

  // The fixed physics steps of the two presets, s.
  static constexpr float kLowEndStep = 0.07f, kHighEndStep = 0.03f;

  void UpdateVehicle_Physics();
  void CinematicCamSettings(float time);
  void PlayAnimations(engine::SceneObject* parent);
  void StartVehicleEngine();
  void startPoliceChase();
  void Pause_Btn();
  void ResumeBtn();
  void HomeBtn();
  void Restart();
  void ToggleVehicleLightsON();
  void ToggleVehicleLightsOFF();
  void PlayFemaleSound();
  void PlayMaleSound();
  void PlayDeath();
  // A passed speed camera: the success sound, the controls hidden, the cinematic view with a 40°
  // lens, then SpeedCamSuccessDelay.
  void SpeedCamSuccess();
  // The success panel's button: normal time, the music and controls back, the panel hidden, the
  // camera back to the player's view.
  void SpeedCamSuccess_Continue();
  void ApplyLowEndDeviceSettings();
  void ApplyHighEndDeviceSettings();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  // Plays a clip drawn from `voices` through StreetFx, unless a voice is still playing.
  void PlayVoice(const std::vector<std::shared_ptr<engine::AudioClip>>& voices);
  // The timed half of the success: 0.5 s of real time on, the freeze, 1 s of real time later the
  // music and the panel. It ends early, changing nothing more, once a scene load has begun (a
  // restart volume reached while the car rolls on), so the load is never frozen.
  static engine::Sequence SpeedCamSuccessDelay(engine::Ref<Gameplay_Handler> self);

  uint64_t speedCamSequence_ = 0;
};

}  // namespace backlot
