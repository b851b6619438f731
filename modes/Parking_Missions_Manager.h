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
  engine::Ref<engine::CarController> car_Controller;        // the spawned car's controller
  std::vector<engine::Ref<engine::TweenAnimation>> DAnimations;  // scratch list of PlayAnimations

  // The mission that plays: "CurrentSelectedParkingEvent", or the nearest listed one when the
  // stored number lies outside the list (logged). -1 while there are no missions.
  int CurrentMission() const { return mission_; }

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
};

}  // namespace backlot
