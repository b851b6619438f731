/*
 * Drives a parking mission from scene start to the win and on to the next scene. OnStart publishes
 * the instance and shows the stored mission, whose handler spawns the car and calls back into
 * UpdateVehicle_Physics. The spot's trigger then sets StartFilling, OnFrame raises the fill while
 * the body is inside, and a full image leads to LevelComplete, which pays and records the win.
 * Cones and impacts work beside this path, the impacts through the same instance. Next, Restart
 * and Home each wind the scene down through Leave before loading.
 */
#include "modes/Parking_Missions_Manager.h"

#include "modes/ModeController.h"
#include "modes/ParkingMission_Handler.h"
#include "modes/PlayerVehicleSttings.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/storage/Prefs.h"
#include "platform/tween/TweenAnimation.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/VehicleCamera.h"
#include "services/AdsManager.h"
#include "shell/PrefKeys.h"
#include "shell/SceneNames.h"
#include "shell/Wallet.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace backlot {

engine::Ref<Parking_Missions_Manager> Parking_Missions_Manager::instance;

namespace {
constexpr float kFillPerSecond = 0.3f;  // the fill takes 1 / 0.3 s, about 3.33 s, in the spot
constexpr const char* kMenuScene = kMainMenuScene;
constexpr float kShakeMetres = 0.18f;   // the camera's shake at a full-level hit
constexpr float kShakeSeconds = 0.35f;  // how long a shake dies away over

void Stop(const engine::Ref<engine::AudioSource>& s) {
  if (auto* a = s.Get()) a->Stop();
}
}  // namespace

// --- impacts and cones ------------------------------------------------------------------------------

float ParkingImpacts::Level(float closingSpeed) {
  // Written as a negated test so that a NaN speed also gives 0.
  if (!(closingSpeed >= kFelt)) return 0.0f;
  // Starts at 0.15 rather than 0, so the lightest felt touch can be heard. At 4.9 m/s, halfway
  // from 0.8 to 9, the level is 0.15 + 0.85 * 0.5 = 0.575; from 9 m/s up it stays at 1.
  return std::clamp(0.15f + 0.85f * (closingSpeed - kFelt) / (kFull - kFelt), 0.0f, 1.0f);
}

void ParkingImpacts::OnCollisionEnter(const engine::Collision& c) {
  if (c.otherTag != "Obstacle") return;
  // Only the speed along the contact normal counts, so scraping along a wall is quieter than
  // driving into it at the same speed. The absolute value makes the direction of the normal
  // irrelevant.
  const float level = Level(std::fabs(glm::dot(c.relativeVelocity, c.normal)));
  if (level <= 0.0f) return;
  Parking_Missions_Manager* controller = Parking_Missions_Manager::instance.Get();
  if (!controller) return;
  if (auto* sound = controller->ImpactAudio.Get(); sound && sound->clip) sound->PlayOnce(sound->clip, level);
  // The level scales the distance, not the duration: at 0.575 the shake is about 0.10 m, still
  // over 0.35 s.
  if (auto* camera = controller->PlayerCamera.Get()) camera->Shake(kShakeMetres * level, kShakeSeconds);
}

void ParkingCone::OnTriggerEnter(engine::Collider& other) {
  if (!other.Owner()->CompareTag("Player")) return;
  engine::SceneObject* cone = Owner()->Parent();
  // The body goes on the parent, since this component sits on the trigger below the cone. A cone
  // that already has one is left alone, so further car colliders or a second visit add nothing.
  if (!cone || cone->Get<engine::RigidBody>()) return;
  engine::RigidBodySetup body;
  body.mass = kMass;
  body.centerOfMass = engine::Vec3(0.0f, -0.15f, 0.0f);  // the weighted base
  cone->Add<engine::RigidBody>(body);
}

// --- the controller ------------------------------------------------------------------------------------

void Parking_Missions_Manager::OnStart() {
  // Must come before the mission is shown: its handler starts inside that call and gives up
  // without spawning a car if the instance is not set.
  instance = this;
  if (auto* fill = ParkingFillEffect.Get()) fill->SetEnabled(false);
  if (auto* controls = PlayerControls.Get()) controls->Hide();

  const int count = static_cast<int>(Missions.size());
  mission_ = StoredMission(keys::CurrentSelectedParkingEvent, count, "Parking_Missions_Manager", "mission");
  // With no missions the scene stays idle: no car, no banner, and the controls remain hidden.
  if (mission_ < 0) return;

  engine::SceneObject* mission = Missions[static_cast<size_t>(mission_)].Get();
  if (mission) {
    mission->Show();  // its handler starts inside this call and spawns the car
    PlayAnimations(mission);
  }
  // With three missions, numbers 0 and 1 offer the button and number 2 does not.
  if (auto* next = NextBtn.Get()) next->Owner()->SetActive(mission_ < count - 1);
  if (auto* ads = AdsManager::instance.Get()) ads->_ShowBannerAd();
}

// Called by the mission handler once currentPlayer is set. A failed setup ends here, without the
// impact component or the opening camera.
void Parking_Missions_Manager::UpdateVehicle_Physics() {
  if (!SetUpModeCar(DrivingMode::Parking, currentPlayer.Get(), car_Controller)) return;
  if (engine::CarController* car = car_Controller.Get())
    if (!car->Owner()->Get<ParkingImpacts>()) car->Owner()->Add<ParkingImpacts>();
  CinematicCamSettings(1.0f);
}

void Parking_Missions_Manager::CinematicCamSettings(float time) { StartSequence(CinematicOpening(PlayerCamera, time)); }

void Parking_Missions_Manager::PlayAnimations(engine::SceneObject* parent) { backlot::PlayAnimations(parent, DAnimations); }

bool Parking_Missions_Manager::CarInsideSpot() const {
  const engine::BoxCollider* spot = parkingTrigger.Get();
  const engine::CarController* car = car_Controller.Get();
  if (!spot || !car) return false;
  // The body box is looked up once per car: the walk through a car's parts is not cheap.
  if (!carBody_ || carBody_->Owner()->GetInParents<engine::CarController>(true) != car)
    carBody_ = car->Owner()->GetInChildren<engine::BoxCollider>(true);
  const engine::BoxCollider* body = carBody_.Get();
  // A trigger box is not the car's solid body, so if the lookup returned one the car counts as
  // outside and the fill cannot advance.
  return body && !body->IsTrigger() && engine::FootprintInside(*body, *spot);
}

void Parking_Missions_Manager::OnFrame() {
  // The back key: pauses the drive, and resumes it from the pause screen.
  if (engine::Eng().GetService<engine::Input>().Up(engine::Key::Escape)) {
    engine::SceneObject* pause = PauseScreen.Get();
    engine::SceneObject* controls = PlayerControls.Get();
    // The pause panel is tested first, so one key toggles. While both the panel and the controls
    // are hidden, as before the engine starts or after a win, the key does nothing.
    if (pause && pause->ActiveSelf()) Resume();
    else if (controls && controls->ActiveSelf()) Pause();
  }
  if (!StartFilling) return;
  engine::Image* fill = ParkingFillEffect.Get();
  if (!fill) return;
  // Touching the spot's volume is not enough: the fill runs from 0 only while the whole body is
  // inside the volume, which lies inside the painted lines.
  if (!CarInsideSpot()) {
    // Progress is lost, not held: a corner that slips out at 0.9 means starting again from 0.
    // StartFilling stays set, so the fill restarts as soon as the body is back inside.
    fill->SetFillAmount(0.0f);
    return;
  }
  // Scaled frame time: a pause holds the fill where it is.
  fill->SetFillAmount(fill->FillAmount() + static_cast<float>(engine::GameClock().Delta()) * kFillPerSecond);
  if (fill->FillAmount() >= 1.0f) {
    if (auto* spot = parkingTrigger.Get()) spot->SetEnabled(false);
    // Cleared so that the next frame returns early; the image is still full, and the reward would
    // otherwise be paid again.
    StartFilling = false;
    LevelComplete();
  }
}

void Parking_Missions_Manager::LevelComplete() {
  // A kinematic body no longer answers to forces or hits, so the car stays put behind the win
  // panel.
  if (auto* car = car_Controller.Get())
    if (auto* body = car->Body()) body->SetKinematic(true);
  if (auto* fill = ParkingFillEffect.Get()) fill->SetEnabled(false);
  if (auto* music = FinishPoint_Music.Get()) music->Play();
  if (auto* camera = PlayerCamera.Get()) camera->GameplayStartAnimationCam();

  // Without a running mission both rewards are 0, and the win is still shown and recorded.
  ParkingMission_Handler* mission = ParkingMission_Handler::instance.Get();
  const int cash = mission ? mission->MissionCompleteReward_Cash : 0;
  const int diamonds = mission ? mission->MissionCompleteReward_Diamond : 0;
  wallet::AddCash(cash);
  wallet::AddDiamonds(diamonds);
  if (auto* t = Cash_Reward_Txt.Get()) t->text = std::to_string(cash);
  if (auto* t = Diamond_Reward_Txt.Get()) t->text = std::to_string(diamonds);

  if (auto* panel = MissionCompleteScreen.Get()) panel->Show();
  if (auto* effects = VictoryEffects.Get()) effects->Show();
  // Hiding the controls also hides the bay pointer and stops the back key from pausing, since both
  // check them.
  if (auto* controls = PlayerControls.Get()) controls->Hide();
  Stop(ParkingTune);

  engine::PrefStore& prefs = engine::Prefs();
  // Only winning the newest unlocked mission opens another: with 4 stored, winning mission 4
  // stores 5, while replaying mission 2 changes nothing.
  if (mission_ == prefs.Get(keys::TotalUnlockedEvents_Parking))
    prefs.Set(keys::TotalUnlockedEvents_Parking, prefs.Get(keys::TotalUnlockedEvents_Parking) + 1);
  prefs.Set(keys::ParkingStarsKey(mission_), 1);
  engine::log::Info("parking mission {} won: +{} cash, +{} diamonds", mission_, cash, diamonds);
}

// Ends the opening. The bay pointer and the back key's pause both depend on the controls being
// shown here.
void Parking_Missions_Manager::StartVehicleEngine() {
  if (auto* controls = PlayerControls.Get()) controls->Show();
  if (auto* start = EngineStart_Btn.Get()) start->Owner()->Hide();
  if (auto* intro = MissionIntro.Get()) intro->Hide();
}

void Parking_Missions_Manager::Pause() { PauseMode(PauseScreen.Get(), PlayerControls.Get()); }
void Parking_Missions_Manager::Resume() { ResumeMode(PauseScreen.Get(), PlayerControls.Get()); }

// Shared by the three exits and run before the load, while the effects and sounds it hands over
// still belong to this scene.
void Parking_Missions_Manager::Leave() {
  BeginLeaving(VictoryEffects.Get(), {ParkingTune.Get(), FinishPoint_Music.Get()}, GameplayMusic.Get());
}

void Parking_Missions_Manager::Next() {
  Leave();
  // Stored before the scene is loaded again, because OnStart picks its mission from this key.
  // Restart leaves the key alone and so replays the same mission.
  StoreNextMission(keys::CurrentSelectedParkingEvent, mission_);
  LoadThenUnpause(kParkingScene);
}

void Parking_Missions_Manager::Restart() {
  Leave();
  LoadThenUnpause(kParkingScene);
}

void Parking_Missions_Manager::Home() {
  Leave();
  LoadThenUnpause(kMenuScene);
}

// Does nothing when no PlayerVehicleSttings instance is published.
void Parking_Missions_Manager::ApplyNOS() {
  if (auto* boost = PlayerVehicleSttings::instance.Get()) boost->StartSpeedBoost();
}

// Handlers are found by these strings, so renaming a method must not change its string.
// LevelComplete can be reached this way as well as from OnFrame.
void Parking_Missions_Manager::BindHandlers(engine::HandlerTable& table) {
  table.Add("StartVehicleEngine", &Parking_Missions_Manager::StartVehicleEngine);
  table.Add("Pause", &Parking_Missions_Manager::Pause);
  table.Add("Resume", &Parking_Missions_Manager::Resume);
  table.Add("Next", &Parking_Missions_Manager::Next);
  table.Add("Restart", &Parking_Missions_Manager::Restart);
  table.Add("Home", &Parking_Missions_Manager::Home);
  table.Add("ApplyNOS", &Parking_Missions_Manager::ApplyNOS);
  table.Add("LevelComplete", &Parking_Missions_Manager::LevelComplete);
}

// A new reference field needs its own entry here. carBody_ is left out because CarInsideSpot finds
// it on demand.
void Parking_Missions_Manager::ListReferences(engine::ReferenceList& refs) {
  refs.Add("Missions", Missions);
  refs.Add("VictoryEffects", VictoryEffects);
  refs.Add("speedParticles", speedParticles);
  refs.Add("PlayerCamera", PlayerCamera);
  refs.Add("parkingTrigger", parkingTrigger);
  refs.Add("currentPlayer", currentPlayer);
  refs.Add("PlayerControls", PlayerControls);
  refs.Add("MissionCompleteScreen", MissionCompleteScreen);
  refs.Add("MissionFailedScreen", MissionFailedScreen);
  refs.Add("EngineStart_Btn", EngineStart_Btn);
  refs.Add("NextBtn", NextBtn);
  refs.Add("PauseScreen", PauseScreen);
  refs.Add("ParkingFillEffect", ParkingFillEffect);
  refs.Add("Cash_Reward_Txt", Cash_Reward_Txt);
  refs.Add("Diamond_Reward_Txt", Diamond_Reward_Txt);
  refs.Add("GameplayMusic", GameplayMusic);
  refs.Add("ParkingTune", ParkingTune);
  refs.Add("FinishPoint_Music", FinishPoint_Music);
  refs.Add("FailedAudio", FailedAudio);
  refs.Add("ImpactAudio", ImpactAudio);
  refs.Add("MissionIntro", MissionIntro);
  refs.Add("MissionTitle_Txt", MissionTitle_Txt);
  refs.Add("MissionGoal_Txt", MissionGoal_Txt);
  refs.Add("BayPointer", BayPointer);
  refs.Add("car_Controller", car_Controller);
  refs.Add("DAnimations", DAnimations);
}

}  // namespace backlot
