#pragma once
// The parking scene's mode controller: activates the stored mission, tunes the spawned car for
// parking, runs the fill while the car stands in the spot and pays the win.
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"

#include <vector>

namespace engine {
class AudioSource;
class BoxCollider;
class Button;
class CarController;
class Image;
class SceneObject;
class Text;
class TweenAnimation;
class VehicleCamera;
}  // namespace engine

namespace backlot {

// On the player's car in a parking mission: a hit on a parked car, a wall or a cone (objects tagged
// "Obstacle") plays the controller's impact sound at a level that grows with the closing speed
// and shakes the follow camera briefly.
class ParkingImpacts : public engine::Component {
 public:
  static constexpr float kFelt = 0.8f;  // m/s of closing speed below which a touch makes no sound
  static constexpr float kFull = 9.0f;  // m/s of closing speed that plays at full level and shakes hardest
  // The impact's level 0..1 for a closing speed, m/s (0 below kFelt).
  static float Level(float closingSpeed);

  void OnCollisionEnter(const engine::Collision& collision) override;
};

// On the trigger volume around a traffic cone ("Reach", below the cone): the cone stands as
// scenery until the player's car comes within reach, then gets a light body, so a hit knocks it
// over. Sleeping bodies resting on the ground would cost every physics step; scenery does not.
class ParkingCone : public engine::Component {
 public:
  static constexpr float kReach = 1.6f;   // m: the trigger's width and length around the cone
  static constexpr float kMass = 3.5f;    // kg

  void OnTriggerEnter(engine::Collider& other) override;
};

class Parking_Missions_Manager : public engine::Component {
 public:
  static engine::Ref<Parking_Missions_Manager> instance;  // the scene's controller, published at scene start

  std::vector<engine::Ref<engine::SceneObject>> Missions;  // mission objects by number, all inactive until one is chosen
  engine::Ref<engine::SceneObject> VictoryEffects;          // shown on a win
  engine::Ref<engine::SceneObject> speedParticles;          // shown by the speed boost
  engine::Ref<engine::VehicleCamera> PlayerCamera;          // the follow camera
  bool StartFilling = false;                                // the car is in the spot and the fill runs
  engine::Ref<engine::BoxCollider> parkingTrigger;          // spot volume entered last; switched off on the win
  engine::Ref<engine::SceneObject> currentPlayer;           // the spawned car
  engine::Ref<engine::SceneObject> PlayerControls;          // on-screen driving controls
  engine::Ref<engine::SceneObject> MissionCompleteScreen;   // win panel
  engine::Ref<engine::SceneObject> MissionFailedScreen;     // never shown in this mode
  engine::Ref<engine::Button> EngineStart_Btn;              // start control offered before driving
  engine::Ref<engine::Button> NextBtn;                      // on the win panel; hidden on the last mission
  engine::Ref<engine::SceneObject> PauseScreen;             // pause panel
  engine::Ref<engine::Image> ParkingFillEffect;             // the fill, amount 0..1
  engine::Ref<engine::Text> Cash_Reward_Txt;                // the mission's cash reward
  engine::Ref<engine::Text> Diamond_Reward_Txt;             // the mission's diamond reward
  engine::Ref<engine::AudioSource> GameplayMusic;
  engine::Ref<engine::AudioSource> ParkingTune;             // plays while the fill runs
  engine::Ref<engine::AudioSource> FinishPoint_Music;       // win music
  engine::Ref<engine::AudioSource> FailedAudio;             // never played in this mode
  engine::Ref<engine::AudioSource> ImpactAudio;             // plays the hits (ParkingImpacts)
  engine::Ref<engine::SceneObject> MissionIntro;            // the title and goal, shown until the engine starts
  engine::Ref<engine::Text> MissionTitle_Txt;               // the mission's title
  engine::Ref<engine::Text> MissionGoal_Txt;                // the mission's one-line goal
  engine::Ref<engine::SceneObject> BayPointer;              // at the screen's edge while the spot is out of sight
  engine::Ref<engine::CarController> car_Controller;        // the spawned car's controller
  std::vector<engine::Ref<engine::TweenAnimation>> DAnimations;  // scratch list of PlayAnimations

  // The mission that plays: "CurrentSelectedParkingEvent", or the nearest listed one when the
  // stored number lies outside the list (logged). -1 while there are no missions.
  int CurrentMission() const { return mission_; }
  // The whole footprint of the car's body lies inside the spot's volume entered last.
  bool CarInsideSpot() const;

  void UpdateVehicle_Physics();
  void CinematicCamSettings(float time);
  void PlayAnimations(engine::SceneObject* parent);
  void LevelComplete();
  void StartVehicleEngine();
  void Pause();
  void Resume();
  void Next();
  void Restart();
  void Home();
  void ApplyNOS();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void OnFrame() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void Leave();
  int mission_ = -1;
  mutable engine::Ref<engine::BoxCollider> carBody_;  // the car's body box, for CarInsideSpot
};

}  // namespace backlot
