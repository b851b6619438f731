#pragma once
// What the three driving-mode controllers (city, parking, stunts) share: the stored mission to
// play, the set-up of the spawned car with its per-mode tuning, the cinematic opening, the tween
// restart routine, pause and resume, and leaving the mode. Each controller keeps its own fields
// and calls these with them.
#include "garage/VehicleData.h"
#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/core/Sequence.h"
#include "platform/math/Math.h"
#include "platform/vehicle/CarSetup.h"
#include "shell/PrefKeys.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace engine {
class AudioSource;
class CarController;
class SceneObject;
class TweenAnimation;
class VehicleCamera;
}  // namespace engine

namespace backlot {

enum class DrivingMode { City, Parking, Stunts };

// The mission to play out of `count`: the number stored under `selectedMissionKey`, or the nearest
// listed one when the stored number lies outside the list, logged as "<who>: stored <noun> 99 is
// not one of the 8 <noun>s; playing <noun> 7". -1, logged, when there are none.
int StoredMission(keys::IntKey selectedMissionKey, int count, std::string_view who, std::string_view noun);

// `base` with the mode's column of the tuning table applied. `recordTopSpeed` (km/h, from the
// car's record) is the top speed of the city and the stunts; parking always tops out at 40.
engine::CarSetup ModeCarSetup(const engine::CarSetup& base, DrivingMode mode, float recordTopSpeed);
// Switches the car's own braking aid on; the other two aids stay as they are. A value outside the
// enumeration (a hand-edited save file) switches nothing on.
void SwitchOnBrakingAid(engine::CarSetup& setup, Breaking aid);

// Steps 1 to 3 of the car set-up: finds the car's controller (stored in `car_Controller`), tunes it
// for `mode` and switches on the record's braking aid. False, logged, when the car or its
// controller is missing; the caller then skips the opening too.
bool SetUpModeCar(DrivingMode mode, engine::SceneObject* currentPlayer, engine::Ref<engine::CarController>& car_Controller);

// Spawns car template `templateName` at the pose as the player's car: named "PlayerCar", tagged
// "Player" (the root and every collider object of the car, so the trigger volumes see it) and made
// the active player car. Null, logged, when there is no such template.
engine::SceneObject* SpawnPlayerCar(std::string_view templateName, engine::Vec3 position, engine::Quat rotation);

// Spawns the car the player chose ("PlayerVehicleID") from the garage catalogue, as SpawnPlayerCar
// does. A stored id outside the catalogue falls back to car 0, stored and logged once. Null, logged
// under `spawner`'s name, when there is no catalogue.
engine::SceneObject* SpawnChosenPlayerCar(std::string_view spawner, engine::Vec3 position, engine::Quat rotation);

// The cinematic opening: the follow camera goes to its cinematic view; `time` seconds of game time
// later occlusion culling is switched off on its engine camera.
engine::Sequence CinematicOpening(engine::Ref<engine::VehicleCamera> camera, float time);

// Restarts, in hierarchy order, the first TweenAnimation of every active object under `parent`
// (itself included), using `DAnimations` as the scratch list (empty again afterwards).
void PlayAnimations(engine::SceneObject* parent, std::vector<engine::Ref<engine::TweenAnimation>>& DAnimations);

// What `Next` stores under the mode's selected-mission key: the mission that played, plus 1. The
// stored number may lie outside the list (it was then clamped when the mission started), so it is
// not the stored number plus 1.
void StoreNextMission(keys::IntKey selectedMissionKey, int playedMission);

// Pause: time scale 0, listener paused, pause panel shown, controls hidden. Resume undoes each.
void PauseMode(engine::SceneObject* pauseScreen, engine::SceneObject* playerControls);
void ResumeMode(engine::SceneObject* pauseScreen, engine::SceneObject* playerControls);

// How Next, Restart and Home begin in every mode: the victory effects hidden, the mode's finish
// sounds stopped, the gameplay music started unless it plays, an interstitial requested. Empty
// references are skipped.
void BeginLeaving(engine::SceneObject* victoryEffects, std::initializer_list<engine::AudioSource*> finishSounds,
                  engine::AudioSource* gameplayMusic);
// How they end: `scene` through the scene's loader (logged when there is none), then the listener
// pause lifted, last, because the interstitial that was just requested may have paused the audio.
void LoadThenUnpause(std::string_view scene);

}  // namespace backlot
