#pragma once
// The stunt scene's mode controller: makes the running copy of the stored course, tunes the
// spawned car for stunts, and holds the panels, controls and sounds the course's volumes use.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <vector>

namespace engine {
class AudioSource;
class Button;
class CarController;
class SceneObject;
class Text;
class TweenAnimation;
class VehicleCamera;
}  // namespace engine

namespace backlot {

class StuntsMissionManager : public engine::Component {
 public:
  static engine::Ref<StuntsMissionManager> instance;  // the scene's controller, published at scene start

  std::vector<TemplateRef> Missions;                       // course templates by number; only the running copy is in the scene
  engine::Ref<engine::SceneObject> VictoryEffects;         // shown 2 s after the finish
  engine::Ref<engine::SceneObject> speedParticles;         // shown by the speed boost
  engine::Ref<engine::VehicleCamera> PlayerCamera;         // the follow camera
  engine::Ref<engine::SceneObject> currentPlayer;          // the spawned car
  engine::Ref<engine::SceneObject> StuntsGameplayUI;       // stopwatch and distance readout; no rule uses it
  engine::Ref<engine::SceneObject> PlayerControls;         // on-screen driving controls
  engine::Ref<engine::SceneObject> MissionCompleteScreen;  // completion panel, with the star reveal
  engine::Ref<engine::SceneObject> MissionFailedScreen;    // fail panel
  engine::Ref<engine::Button> EngineStart_Btn;             // start control offered before driving
  engine::Ref<engine::Button> NextBtn;                     // on the completion panel; hidden on the last course
  engine::Ref<engine::SceneObject> PauseScreen;            // pause panel
  engine::Ref<engine::Text> Cash_Reward_Txt;               // the course's cash reward
  engine::Ref<engine::Text> Diamond_Reward_Txt;            // the course's diamond reward
  engine::Ref<engine::AudioSource> EngineStart;            // never played by the mode
  engine::Ref<engine::AudioSource> GameplayMusic;          // background music, stopped on completion
  engine::Ref<engine::AudioSource> FinishPoint_Horn;       // horn at the finish line
  engine::Ref<engine::AudioSource> FinishPoint_Music;      // completion music
  engine::Ref<engine::AudioSource> FailedAudio;            // fail sound
  engine::Ref<engine::CarController> car_Controller;       // the spawned car's controller
  std::vector<engine::Ref<engine::TweenAnimation>> DAnimations;  // scratch list of PlayAnimations

  // The course that plays: "CurrentSelectedStuntEvent", or the nearest listed one when the stored
  // number lies outside the list (logged). -1 while there are no courses.
  int CurrentMission() const { return mission_; }
  // The running copy of that course, "Course_N"; empty when its template is missing.
  engine::SceneObject* RunningCourse() const { return course_.Get(); }

  void UpdateVehicle_Physics();
  void CinematicCamSettings(float time);
  void PlayAnimations(engine::SceneObject* parent);
  void StartVehicleEngine();
  void Pause();
  void Resume();
  void Next();
  void Restart();
  void Home();
  void ApplyNOS();

  void ListReferences(engine::ReferenceList& refs) override;
  void OnStart() override;
  void BindHandlers(engine::HandlerTable& table) override;

 private:
  void Leave();
  int mission_ = -1;
  engine::Ref<engine::SceneObject> course_;
};

}  // namespace backlot
