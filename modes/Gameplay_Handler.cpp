/*
 * Runs the city scene from spawning the car to leaving for another scene. OnStart publishes the
 * handler, spawns and tunes the car, and shows either the police chase or the ordinary street
 * life, as the stored setting says. After that the work is done by methods that are mostly
 * reachable by name through the handler table: engine start, pause, lights, voices, pedestrian
 * deaths and device settings. The speed camera scene is a timed sequence that freezes the game
 * until SpeedCamSuccess_Continue lets it run again. Most scene references may be empty, and the
 * step that needs one is then skipped.
 */
#include "modes/Gameplay_Handler.h"

#include "garage/Vehicle_Elements.h"
#include "modes/ModeController.h"
#include "modes/PlayerVehicle_Settings.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "services/AdsManager.h"
#include "shell/PrefKeys.h"
#include "shell/LoadingManager.h"
#include "shell/SceneNames.h"

#include <string_view>

namespace backlot {

engine::Ref<Gameplay_Handler> Gameplay_Handler::instance;

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
  if (engine::SceneObject* object = o.Get()) object->SetActive(shown);
}

// Just the value 1 selects the chase; any other stored number means free driving.
bool ChaseSetup() { return engine::Prefs().Get(keys::PoliceChaseGameplay) == 1; }

// The first police car of the chase group, in hierarchy order; null when there is none.
engine::SceneObject* FirstPoliceCar(engine::SceneObject* root) {
  if (!root) return nullptr;
  for (size_t i = 0; i < root->ChildCount(); ++i) {
    engine::SceneObject* child = root->Child(i);
    // The match is on the prefix with its underscore: "PoliceCar_2" is found, "PoliceCar" is not.
    if (std::string_view(child->Name()).starts_with("PoliceCar_")) return child;
    // Goes down into each child before looking at the next one, so a police car nested in the
    // first child comes before one that is the second child.
    if (engine::SceneObject* deeper = FirstPoliceCar(child)) return deeper;
  }
  return nullptr;
}

// A scene load has begun in this scene (the loader's request is on).
bool LoadBegun() {
  LoadingManager* loader = LoadingManager::instance.Get();
  return loader && !loader->SceneName.empty();
}

void RequestInterstitial() {
  // Without an ads manager this does nothing, and the scene change that follows it still goes
  // ahead.
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowInterstitialAd();
}

}  // namespace

void Gameplay_Handler::OnStart() {
  // 1. Publish; the start control is offered, the driving controls wait.
  instance = this;
  CityDistanceReadout::controller = this;
  CityDistanceReadout::DistanceTravelled_Text = DistanceTravelled_Text;
  if (auto* text = DistanceTravelled_Text.Get()) text->text = "0 M";
  // The driving controls stay hidden until StartVehicleEngine swaps them with the start button.
  SetShown(MobileControls, false);
  if (auto* start = EngineStart_Btn.Get()) start->Owner()->Show();

  // 2, 3. The chosen car at the spawn point, tuned for the city.
  engine::SceneObject* at = PlayerSpawnPoint.Get() ? PlayerSpawnPoint.Get() : Owner();
  // Without a spawn point, `at` is the handler's own object, so the car still gets a position and
  // a rotation.
  currentPlayer = SpawnChosenPlayerCar("Gameplay_Handler", at->GetTransform().Position(), at->GetTransform().Rotation());
  if (currentPlayer) UpdateVehicle_Physics();

  // 4. The setup.
  const bool chase = ChaseSetup();
  SetShown(PoliceChaseElements, chase);
  // These four groups show exactly when the chase elements do not. The list holds pointers so that
  // the members themselves are used without copying the references.
  for (const Object* group : {&SpeedCamerasParent, &PadestriansParent, &TransficSpawner, &TrafficSettings}) SetShown(*group, !chase);

  // 5.
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowBannerAd();
}

void Gameplay_Handler::UpdateVehicle_Physics() {
  // When the setup reports failure the opening camera is not started. A later call by handler name
  // repeats the setup and, if it succeeds, the opening as well.
  if (!SetUpModeCar(DrivingMode::City, currentPlayer.Get(), car_Controller)) return;
  CinematicCamSettings(1.0f);
}

void Gameplay_Handler::CinematicCamSettings(float time) { StartSequence(CinematicOpening(PlayerCamera, time)); }

// The qualifier is needed: inside the class the plain name finds this one-parameter method and
// hides the free function.
void Gameplay_Handler::PlayAnimations(engine::SceneObject* parent) { backlot::PlayAnimations(parent, TAnimations); }

void Gameplay_Handler::StartVehicleEngine() {
  SetShown(MobileControls, true);
  if (auto* start = EngineStart_Btn.Get()) start->Owner()->Hide();
}

void Gameplay_Handler::startPoliceChase() {
  if (!ChaseSetup()) return;
  // Set before the siren is looked for, so the chase is released even when no police car or siren
  // is found.
  CanStartChasing = true;
  // One siren sounds, whatever the number of police cars.
  if (engine::SceneObject* police = FirstPoliceCar(PoliceChaseElements.Get()))
    if (auto* siren = police->GetInChildren<engine::AudioSource>(true)) siren->Play();
}

void Gameplay_Handler::Pause_Btn() { PauseMode(PauseScreen.Get(), MobileControls.Get()); }
void Gameplay_Handler::ResumeBtn() { ResumeMode(PauseScreen.Get(), MobileControls.Get()); }

void Gameplay_Handler::HomeBtn() {
  RequestInterstitial();
  // HomeBtn and Restart differ just in the scene they load.
  LoadThenUnpause(kMainMenuScene);
}

void Gameplay_Handler::Restart() {
  RequestInterstitial();
  LoadThenUnpause(kCityScene);
}

void Gameplay_Handler::ToggleVehicleLightsON() {
  // Acts on the car enabled last, which is not looked up through currentPlayer.
  if (auto* elements = Vehicle_Elements::instance.Get()) elements->EnableFrontLights();
}

void Gameplay_Handler::ToggleVehicleLightsOFF() {
  if (auto* elements = Vehicle_Elements::instance.Get()) elements->DisableFrontLights();
}

void Gameplay_Handler::PlayVoice(const std::vector<std::shared_ptr<engine::AudioClip>>& voices) {
  engine::AudioSource* voice = StreetFx.Get();
  // A voice already sounding is not cut off; the new request is dropped, not queued. The empty
  // test must come before the draw, as an empty list has no valid index.
  if (!voice || voice->IsPlaying() || voices.empty()) return;
  // The size itself is passed as the upper bound, so the index relies on Range leaving that bound
  // out: three clips need 0, 1 or 2.
  const auto& clip = voices[static_cast<size_t>(engine::Rng().Range(0, static_cast<int>(voices.size())))];
  if (clip) voice->PlayOnce(clip, 1.0f);
}

void Gameplay_Handler::PlayFemaleSound() { PlayVoice(WomenFx); }
void Gameplay_Handler::PlayMaleSound() { PlayVoice(MenFx); }

void Gameplay_Handler::PlayDeath() {
  engine::Engine& e = engine::Eng();
  const engine::Collider* col = Pedestriancol.Get();
  // Read before the pedestrian is destroyed, since the collider may go with it. The zero position
  // is just a filler: without a collider the method returns before spawning.
  const engine::Vec3 at = col ? col->Owner()->GetTransform().Position() : engine::Vec3(0.0f);
  // The pedestrian is removed first, so it goes even when no ragdoll can take its place.
  if (engine::SceneObject* hit = Pedestrian.Get()) e.Destroy(hit);
  if (!ragDollPrefab) return;
  if (!col) {
    engine::log::Error("Gameplay_Handler: no pedestrian collider to put the ragdoll at");
    return;
  }
  if (!e.HasTemplate(ragDollPrefab.name)) {
    engine::log::Error("Gameplay_Handler: no ragdoll template \"{}\"", ragDollPrefab.name);
    return;
  }
  // The ragdoll takes over the collider's position but not its rotation; it starts with the
  // identity rotation.
  e.Spawn(ragDollPrefab.name, at, engine::Identity());
}

void Gameplay_Handler::SpeedCamSuccess() {
  // 1.
  if (auto* sfx = SpeedCamSuccess_Sfx.Get()) sfx->Play();
  SetShown(MobileControls, false);
  // 2. The lens of the cinematic view: the rig's component somewhere in its hierarchy.
  if (engine::SceneObject* rig = CinematicCameraSystem.Get())
    if (auto* lens = rig->GetInChildren<engine::CinematicCamera>(true)) lens->fieldOfView = kSpeedCamFieldOfView;
  // 3.
  if (auto* camera = PlayerCamera.Get()) camera->GameplayStartAnimationCam();
  // 4.-7. A pass during a sequence under way starts it over.
  if (speedCamSequence_) StopSequence(speedCamSequence_);
  speedCamSequence_ = StartSequence(SpeedCamSuccessDelay(this));
}

engine::Sequence Gameplay_Handler::SpeedCamSuccessDelay(engine::Ref<Gameplay_Handler> self) {
  // Both waits use real time. The second has to, because a wait in game time would not end while
  // the time scale is 0.
  co_await engine::WaitReal(kSpeedCamRollOn);
  // Checked before freezing: once a scene load has begun, a time scale of 0 set here could carry
  // over into the next scene.
  if (!self || LoadBegun()) co_return;
  engine::GameClock().SetTimeScale(0.0);
  co_await engine::WaitReal(kSpeedCamFreeze);
  Gameplay_Handler* c = self.Get();
  // The handler is resolved again after the freeze for the same reason as before it: it may be
  // gone, or the player may be on the way to another scene.
  if (!c || LoadBegun()) co_return;
  if (auto* music = c->SpeedCamSuccess_Music.Get()) music->Play();
  if (auto* music = c->GameplayMusic.Get()) music->Stop();
  SetShown(c->SpeedCamSuccessPanel, true);
}

void Gameplay_Handler::SpeedCamSuccess_Continue() {
  if (speedCamSequence_) StopSequence(speedCamSequence_);  // pressed early (a script): no freeze after it
  // Zero marks that no sequence is held, so the next pass does not try to stop this one again.
  speedCamSequence_ = 0;
  if (auto* sfx = SpeedCamSuccess_Sfx.Get()) sfx->Stop();
  if (auto* music = SpeedCamSuccess_Music.Get()) music->Stop();
  SetShown(MobileControls, true);
  // Ends the freeze made by SpeedCamSuccessDelay. Every path that leaves the panel without loading
  // a scene has to restore this, as physics and game-time waits depend on it.
  engine::GameClock().SetTimeScale(1.0);
  if (auto* music = GameplayMusic.Get()) music->Play();
  SetShown(SpeedCamSuccessPanel, false);
  if (auto* camera = PlayerCamera.Get()) camera->SpeedCamSuccess_ResumeCamera();
}

void Gameplay_Handler::ApplyLowEndDeviceSettings() {
  // The exact counterpart of ApplyHighEndDeviceSettings: both set the same objects and the same
  // fixed step, so the last one called decides. The step belongs to the game clock, so it affects
  // all physics, not just this handler's objects.
  for (const Object& o : ObjectsToTweek) SetShown(o, false);
  engine::GameClock().SetFixedStep(kLowEndStep);
}

void Gameplay_Handler::ApplyHighEndDeviceSettings() {
  for (const Object& o : ObjectsToTweek) SetShown(o, true);
  engine::GameClock().SetFixedStep(kHighEndStep);
}

void Gameplay_Handler::BindHandlers(engine::HandlerTable& table) {
  // The strings are separate from the C++ names, so renaming a method does not rename its handler.
  // PlayAnimations is not in this table.
  table.Add("UpdateVehicle_Physics", &Gameplay_Handler::UpdateVehicle_Physics);
  table.Add("CinematicCamSettings", &Gameplay_Handler::CinematicCamSettings);
  table.Add("StartVehicleEngine", &Gameplay_Handler::StartVehicleEngine);
  table.Add("startPoliceChase", &Gameplay_Handler::startPoliceChase);
  table.Add("Pause_Btn", &Gameplay_Handler::Pause_Btn);
  table.Add("ResumeBtn", &Gameplay_Handler::ResumeBtn);
  table.Add("HomeBtn", &Gameplay_Handler::HomeBtn);
  table.Add("Restart", &Gameplay_Handler::Restart);
  table.Add("ToggleVehicleLightsON", &Gameplay_Handler::ToggleVehicleLightsON);
  table.Add("ToggleVehicleLightsOFF", &Gameplay_Handler::ToggleVehicleLightsOFF);
  table.Add("PlayFemaleSound", &Gameplay_Handler::PlayFemaleSound);
  table.Add("PlayMaleSound", &Gameplay_Handler::PlayMaleSound);
  table.Add("PlayDeath", &Gameplay_Handler::PlayDeath);
  table.Add("SpeedCamSuccess", &Gameplay_Handler::SpeedCamSuccess);
  table.Add("SpeedCamSuccess_Continue", &Gameplay_Handler::SpeedCamSuccess_Continue);
  table.Add("ApplyLowEndDeviceSettings", &Gameplay_Handler::ApplyLowEndDeviceSettings);
  table.Add("ApplyHighEndDeviceSettings", &Gameplay_Handler::ApplyHighEndDeviceSettings);
}

void Gameplay_Handler::ListReferences(engine::ReferenceList& refs) {
  // The voice clip lists and the ragdoll template are not listed here, though the methods above
  // use them.
  refs.Add("PlayerSpawnPoint", PlayerSpawnPoint);
  refs.Add("Vehicles", Vehicles);
  refs.Add("currentPlayer", currentPlayer);
  refs.Add("Pedestrian", Pedestrian);
  refs.Add("Pedestriancol", Pedestriancol);
  refs.Add("PoliceChaseElements", PoliceChaseElements);
  refs.Add("SpeedCamerasParent", SpeedCamerasParent);
  refs.Add("PadestriansParent", PadestriansParent);
  refs.Add("TransficSpawner", TransficSpawner);
  refs.Add("TrafficSettings", TrafficSettings);
  refs.Add("MobileControls", MobileControls);
  refs.Add("EngineStart_Btn", EngineStart_Btn);
  refs.Add("PlayerCamera", PlayerCamera);
  refs.Add("CinematicCameraSystem", CinematicCameraSystem);
  refs.Add("SpeedCamSuccessAnim", SpeedCamSuccessAnim);
  refs.Add("SpeedCamFailedAnim", SpeedCamFailedAnim);
  refs.Add("CameraFlash", CameraFlash);
  refs.Add("SpeedCamCurrentSpeedText", SpeedCamCurrentSpeedText);
  refs.Add("SpeedCamRequiredSpeedText", SpeedCamRequiredSpeedText);
  refs.Add("FlashScreen", FlashScreen);
  refs.Add("SpeedCamRewardText", SpeedCamRewardText);
  refs.Add("SpeedCamSuccessPanel", SpeedCamSuccessPanel);
  refs.Add("PauseScreen", PauseScreen);
  refs.Add("EngineStart", EngineStart);
  refs.Add("StreetFx", StreetFx);
  refs.Add("Sfx", Sfx);
  refs.Add("PeopleDeathFx", PeopleDeathFx);
  refs.Add("FlashAudio", FlashAudio);
  refs.Add("SpeedCamSuccess_Sfx", SpeedCamSuccess_Sfx);
  refs.Add("SpeedCamSuccess_Music", SpeedCamSuccess_Music);
  refs.Add("GameplayMusic", GameplayMusic);
  refs.Add("DistanceTravelled_Text", DistanceTravelled_Text);
  refs.Add("car_Controller", car_Controller);
  refs.Add("ObjectsToTweek", ObjectsToTweek);
  refs.Add("TAnimations", TAnimations);
}

}  // namespace backlot
