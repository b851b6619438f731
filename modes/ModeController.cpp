/*
 * Carries a driving mode from its stored mission to its exit. A car is spawned from the catalogue,
 * then SetUpModeCar tunes it, relying on the controller that SpawnPlayerCar makes sure is there.
 * PauseMode and ResumeMode work as a pair during play. On the way out BeginLeaving comes before
 * LoadThenUnpause, because the second lifts an audio pause that the first one's ad may have set.
 * No state is kept here: it lives in the callers' arguments, the stored preferences and the
 * engine's services.
 */
#include "modes/ModeController.h"

#include "garage/Data_Info_Handler.h"
#include "garage/VehicleDataManager.h"
#include "modes/CarAudioMixer.h"
#include "modes/PlayerVehicleSttings.h"
#include "modes/PlayerVehicle_Settings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/storage/Prefs.h"
#include "platform/render/Camera.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleSceneManager.h"
#include "services/AdsManager.h"
#include "shell/LoadingManager.h"

#include <algorithm>
#include <string>

namespace backlot {

int StoredMission(keys::IntKey selectedMissionKey, int count, std::string_view who, std::string_view noun) {
  if (count <= 0) {
    engine::log::Error("{}: the scene has no {}s", who, noun);
    return -1;
  }
  const int stored = engine::Prefs().Get(selectedMissionKey);
  // The early return guarantees count - 1 >= 0, which std::clamp needs: its upper bound must not
  // lie below its lower one. A stored -3 plays 0. The preference itself is not rewritten here.
  const int played = std::clamp(stored, 0, count - 1);
  if (played != stored)
    engine::log::Error("{}: stored {} {} is not one of the {} {}s; playing {} {}", who, noun, stored, count, noun, noun,
                       played);
  return played;
}

// Works on a copy, so settings not named here keep the base car's values. All three braking aids
// are overwritten, so SwitchOnBrakingAid has to run after this or its choice is lost.
engine::CarSetup ModeCarSetup(const engine::CarSetup& base, DrivingMode mode, float recordTopSpeed) {
  const bool parking = mode == DrivingMode::Parking;
  engine::CarSetup s = base;
  s.damageModel = false;
  s.drivenWheels = parking ? engine::DrivenWheels::Front : engine::DrivenWheels::All;
  s.engineTorque = parking ? 250.0f : 1000.0f;
  s.engineTorqueRpm = 4500.0f;
  s.brakeTorque = 4000.0f;
  s.topSpeedKmh = parking ? 40.0f : recordTopSpeed;
  s.downForce = 100.0f;
  s.idleRpm = parking ? 1000.0f : 2000.0f;
  s.maxRpm = 7000.0f;
  s.antiLockBrakes = parking;
  s.tractionControl = false;
  s.stabilityControl = false;
  s.steeringWheelMultiplier = 2.0f;
  return s;
}

// Adds to what the mode has set: a parking car whose record says ESP ends with ABS and ESP, a city
// car with the same record with ESP alone.
void SwitchOnBrakingAid(engine::CarSetup& setup, Breaking aid) {
  switch (aid) {
    case Breaking::ABS: setup.antiLockBrakes = true; break;
    case Breaking::TCS: setup.tractionControl = true; break;
    case Breaking::ESP: setup.stabilityControl = true; break;
  }
}

bool SetUpModeCar(DrivingMode mode, engine::SceneObject* currentPlayer, engine::Ref<engine::CarController>& car_Controller) {
  if (!currentPlayer) {
    engine::log::Error("car set-up: no car was spawned");
    return false;
  }
  engine::CarController* car = currentPlayer->GetInChildren<engine::CarController>(true);
  // Stored before the null check, so a car without a controller empties the caller's reference
  // instead of leaving an earlier car's controller in it. With no car at all the reference is left
  // as it was.
  car_Controller = car;
  if (!car) {
    engine::log::Error("car set-up: {} has no car controller", currentPlayer->Name());
    return false;
  }
  // The spawned car's own record: its data component published itself when the car was created.
  const VehicleDataManager* manager = currentPlayer->GetInChildren<VehicleDataManager>(true);
  const VehicleData* record = manager && manager->data ? manager->data.get() : nullptr;
  if (!record) engine::log::Error("car set-up: {} has no record; no braking aid of its own", currentPlayer->Name());

  // Without a record the car's present top speed stands in, so a missing record does not fail the
  // set-up. In parking neither figure matters, as the mode fixes its own.
  engine::CarSetup s = ModeCarSetup(car->Setup(), mode, record ? static_cast<float>(record->TopSpeed) : car->TopSpeed());
  if (record) SwitchOnBrakingAid(s, record->Breakes);
  car->ApplySetup(s);
  return true;
}

engine::SceneObject* SpawnPlayerCar(std::string_view templateName, engine::Vec3 position, engine::Quat rotation) {
  engine::Engine& e = engine::Eng();
  if (!e.HasTemplate(templateName)) {
    engine::log::Error("no car template \"{}\" to spawn", templateName);
    return nullptr;
  }
  engine::SceneObject* car = nullptr;
  {
    // Named and tagged before it wakes, so the car registers itself as the player's.
    engine::Engine::BuildScope build(e);
    car = e.Spawn(templateName, position, rotation);
    car->SetName("PlayerCar");
    car->SetTag("Player");
    for (engine::Collider* c : car->GetAllInChildren<engine::Collider>(true)) c->Owner()->SetTag("Player");
    if (!car->GetInChildren<engine::CarController>(true)) {
      // A template without its driving parts still gets a plain drivable body under its looks.
      engine::log::Error("car template \"{}\" has no car controller; fitting a plain one", templateName);
      engine::AddCarPhysics(*car, engine::CarBody{}, engine::CarSetup{});
    }
    // Every player car drives from the player's controls and carries the car utilities.
    if (!car->Get<engine::CarUserControl>()) car->Add<engine::CarUserControl>();
    if (!car->GetInChildren<PlayerVehicleSttings>(true)) car->Add<PlayerVehicleSttings>();
    if (!car->GetInChildren<PlayerVehicle_Settings>(true)) car->Add<PlayerVehicle_Settings>();
    if (!car->GetInChildren<CarAudioMixer>(true)) car->Add<CarAudioMixer>();
  }
  // Looked up again because the fallback above may have just added the controller. This runs once
  // the build scope has closed.
  if (auto* controller = car->GetInChildren<engine::CarController>(true)) {
    engine::VehicleSceneManager::Get().SetActivePlayerCar(controller);
    engine::VehicleSceneManager::Get().SetCurrentVehicle(car);
  }
  return car;
}

engine::SceneObject* SpawnChosenPlayerCar(std::string_view spawner, engine::Vec3 position, engine::Quat rotation) {
  Data_Info_Handler* holder = Data_Info_Handler::instance.Get();
  if (!holder || !holder->garageData || holder->garageData->Cars.empty()) {
    engine::log::Error("{}: no garage catalogue to take the car from", spawner);
    return nullptr;
  }
  const auto& cars = holder->garageData->Cars;
  // The catalogue was checked for being empty above, so at least car 0 exists for the index to
  // fall back to.
  const int id = StoredCarIndex(keys::PlayerVehicleID, cars.size());
  return SpawnPlayerCar(cars[static_cast<size_t>(id)].name, position, rotation);
}

// The camera is held as a reference and resolved again after the wait, since it may be destroyed
// meanwhile; the second step is then skipped.
engine::Sequence CinematicOpening(engine::Ref<engine::VehicleCamera> camera, float time) {
  if (engine::VehicleCamera* c = camera.Get()) c->SetViewMode(engine::VehicleCameraMode::Cinematic);
  co_await engine::Wait(time);
  if (engine::VehicleCamera* c = camera.Get())
    if (engine::Camera* view = c->EngineCamera()) view->occlusionCulling = false;
}

void PlayAnimations(engine::SceneObject* parent, std::vector<engine::Ref<engine::TweenAnimation>>& DAnimations) {
  if (!parent) return;
  for (engine::TweenAnimation* first : parent->GetAllInChildren<engine::TweenAnimation>(false)) {
    // Only the first animation of each object takes part.
    if (first->Owner()->Get<engine::TweenAnimation>() == first) DAnimations.emplace_back(first);
  }
  // Restarting waits until the whole list is gathered, so a restart cannot disturb the walk
  // through the children. Entries already in the list when the function is called are restarted
  // too.
  for (auto& a : DAnimations)
    if (engine::TweenAnimation* t = a.Get()) t->Restart();
  DAnimations.clear();
}

// Takes the mission actually played: a stored 99 clamped to 7 leads to 8 here, not 100. No upper
// limit is applied; with 8 missions, StoredMission brings that 8 back to 7.
void StoreNextMission(keys::IntKey selectedMissionKey, int playedMission) {
  engine::Prefs().Set(selectedMissionKey, playedMission + 1);
}

// At time scale 0 waits in game time stand still, so a CinematicOpening under way holds until
// ResumeMode.
void PauseMode(engine::SceneObject* pauseScreen, engine::SceneObject* playerControls) {
  engine::GameClock().SetTimeScale(0.0f);
  engine::Eng().GetService<engine::AudioListenerState>().SetPaused(true);
  if (pauseScreen) pauseScreen->Show();
  if (playerControls) playerControls->Hide();
}

// Sets the scale to 1 outright rather than to the value it had before the pause.
void ResumeMode(engine::SceneObject* pauseScreen, engine::SceneObject* playerControls) {
  engine::GameClock().SetTimeScale(1.0f);
  engine::Eng().GetService<engine::AudioListenerState>().SetPaused(false);
  if (pauseScreen) pauseScreen->Hide();
  if (playerControls) playerControls->Show();
}

void BeginLeaving(engine::SceneObject* victoryEffects, std::initializer_list<engine::AudioSource*> finishSounds,
                  engine::AudioSource* gameplayMusic) {
  if (victoryEffects) victoryEffects->Hide();
  for (engine::AudioSource* s : finishSounds)
    if (s) s->Stop();
  // The check lets music that is already playing run on instead of starting over.
  if (gameplayMusic && !gameplayMusic->IsPlaying()) gameplayMusic->Play();
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowInterstitialAd();
}

void LoadThenUnpause(std::string_view scene) {
  // The name is copied into a string of its own, as a string_view need not outlive this call. With
  // no loader the scene stays, and the listener is still unpaused below so it does not stay
  // silent.
  if (auto* loader = LoadingManager::instance.Get()) loader->LoadScene(std::string(scene));
  else engine::log::Error("no loader in the scene to open {}", scene);
  engine::Eng().GetService<engine::AudioListenerState>().SetPaused(false);
}

}  // namespace backlot
