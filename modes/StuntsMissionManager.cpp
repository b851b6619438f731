/*
 * Runs the stunt scene from its start until the player leaves it. OnStart spawns the stored
 * course, UpdateVehicle_Physics tunes the car and starts the camera opening, and
 * StartVehicleEngine brings up the controls that OnStart hid. Next, Restart and Home share one way
 * out: Leave first, then a scene load. The stored course number is what carries the choice from
 * one load to the next.
 */
#include "modes/StuntsMissionManager.h"

#include "modes/ModeController.h"
#include "modes/PlayerVehicleSttings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "services/AdsManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"

#include <string>

namespace backlot {

engine::Ref<StuntsMissionManager> StuntsMissionManager::instance;

void StuntsMissionManager::OnStart() {
  // Published before the course is spawned, so that components starting with the course already
  // find the controller.
  instance = this;
  if (auto* controls = PlayerControls.Get()) controls->Hide();

  const int count = static_cast<int>(Missions.size());
  mission_ = StoredMission(keys::CurrentSelectedStuntEvent, count, "StuntsMissionManager", "course");
  // Without courses the scene stays bare: no copy, no change to the next button and no banner.
  if (mission_ < 0) return;

  engine::Engine& e = engine::Eng();
  const TemplateRef& course = Missions[static_cast<size_t>(mission_)];
  if (!e.HasTemplate(course.name)) {
    // A missing template is not fatal: course_ stays empty, and the button and banner below are
    // still set up.
    engine::log::Error("StuntsMissionManager: course {} has no template \"{}\"", mission_, course.name);
  } else {
    engine::SceneObject* copy = nullptr;
    {
      // Named before it starts: its start spawns the car, and the scene knows it as Course_N.
      engine::Engine::BuildScope build(e);
      copy = e.Spawn(course.name, GetTransform().Position(), GetTransform().Rotation());
      copy->SetName("Course_" + std::to_string(mission_));
    }
    // Stored after the build scope has closed, so RunningCourse() is still empty while the copy is
    // being built.
    course_ = copy;
  }
  // With five courses, numbers 0 to 3 show the button and number 4 hides it.
  if (auto* next = NextBtn.Get()) next->Owner()->SetActive(mission_ < count - 1);
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowBannerAd();
}

void StuntsMissionManager::UpdateVehicle_Physics() {
  // If the car cannot be set up, the camera opening does not start either.
  if (!SetUpModeCar(DrivingMode::Stunts, currentPlayer.Get(), car_Controller)) return;
  CinematicCamSettings(1.0f);
}

void StuntsMissionManager::CinematicCamSettings(float time) { StartSequence(CinematicOpening(PlayerCamera, time)); }

// The qualifier reaches the free function; the bare name would find this one-argument member
// instead and not compile.
void StuntsMissionManager::PlayAnimations(engine::SceneObject* parent) { backlot::PlayAnimations(parent, DAnimations); }

void StuntsMissionManager::StartVehicleEngine() {
  if (auto* controls = PlayerControls.Get()) controls->Show();
  if (auto* start = EngineStart_Btn.Get()) start->Owner()->Hide();
}

void StuntsMissionManager::Pause() { PauseMode(PauseScreen.Get(), PlayerControls.Get()); }
void StuntsMissionManager::Resume() { ResumeMode(PauseScreen.Get(), PlayerControls.Get()); }

void StuntsMissionManager::Leave() {
  BeginLeaving(VictoryEffects.Get(), {FinishPoint_Horn.Get(), FinishPoint_Music.Get()}, GameplayMusic.Get());
}

// The next number is stored before the load because OnStart of the reloaded scene reads it from
// the same key. It is counted from mission_, the course actually played, which can differ from a
// stored number outside the list.
void StuntsMissionManager::Next() {
  Leave();
  StoreNextMission(keys::CurrentSelectedStuntEvent, mission_);
  LoadThenUnpause(kStuntsScene);
}

// The stored number is left as it is, so the reloaded scene picks the same course again.
void StuntsMissionManager::Restart() {
  Leave();
  LoadThenUnpause(kStuntsScene);
}

void StuntsMissionManager::Home() {
  Leave();
  LoadThenUnpause(kMainMenuScene);
}

// Does nothing while no PlayerVehicleSttings is published.
void StuntsMissionManager::ApplyNOS() {
  if (auto* boost = PlayerVehicleSttings::instance.Get()) boost->StartSpeedBoost();
}

void StuntsMissionManager::BindHandlers(engine::HandlerTable& table) {
  table.Add("StartVehicleEngine", &StuntsMissionManager::StartVehicleEngine);
  table.Add("Pause", &StuntsMissionManager::Pause);
  table.Add("Resume", &StuntsMissionManager::Resume);
  table.Add("Next", &StuntsMissionManager::Next);
  table.Add("Restart", &StuntsMissionManager::Restart);
  table.Add("Home", &StuntsMissionManager::Home);
  table.Add("ApplyNOS", &StuntsMissionManager::ApplyNOS);
}

// Missions is not listed, as it holds templates by name, and neither is course_, which OnStart
// fills at run time.
void StuntsMissionManager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("VictoryEffects", VictoryEffects);
  refs.Add("speedParticles", speedParticles);
  refs.Add("PlayerCamera", PlayerCamera);
  refs.Add("currentPlayer", currentPlayer);
  refs.Add("StuntsGameplayUI", StuntsGameplayUI);
  refs.Add("PlayerControls", PlayerControls);
  refs.Add("MissionCompleteScreen", MissionCompleteScreen);
  refs.Add("MissionFailedScreen", MissionFailedScreen);
  refs.Add("EngineStart_Btn", EngineStart_Btn);
  refs.Add("NextBtn", NextBtn);
  refs.Add("PauseScreen", PauseScreen);
  refs.Add("Cash_Reward_Txt", Cash_Reward_Txt);
  refs.Add("Diamond_Reward_Txt", Diamond_Reward_Txt);
  refs.Add("EngineStart", EngineStart);
  refs.Add("GameplayMusic", GameplayMusic);
  refs.Add("FinishPoint_Horn", FinishPoint_Horn);
  refs.Add("FinishPoint_Music", FinishPoint_Music);
  refs.Add("FailedAudio", FailedAudio);
  refs.Add("car_Controller", car_Controller);
  refs.Add("DAnimations", DAnimations);
}

}  // namespace backlot
