#pragma once
// The vehicle package's registry, one per engine: the vehicle object the game is showing or
// driving now, and the active player car. The garage sets both whenever it shows a car; a car
// tagged "Player" makes itself the active player car when it is enabled.
//
// It also holds the few facts the package needs from the game above it, as callbacks the game
// installs once at start-up (see VehicleGameLinks). Each may be empty: the package then behaves
// as in a scene without the thing asked about.
#include "platform/core/Engine.h"
#include "platform/core/Ref.h"

#include <functional>

namespace engine {

class SceneObject;
class CarController;

struct VehicleGameLinks {
  // True while the city's mode controller exists (the car then shows no rear flares at start
  // and looks up the scene's drift-score component instead).
  std::function<bool()> cityControllerPresent;
  // True while the main menu's controller exists (in the garage the brake lights are left alone).
  std::function<bool()> menuControllerPresent;
  // The rear flares (brake lights) of the car elements enabled last; null when none.
  std::function<SceneObject*()> rearFlares;
  // The cabin light of the car elements enabled last; null when none.
  std::function<SceneObject*()> interiorLight;
  // The city scene's drift-score component; null when none.
  std::function<Component*()> driftScore;
  // True once the city's police chase has started (police cars then chase the player's car).
  std::function<bool()> chaseAllowed;
};

class VehicleSceneManager final : public Service {
 public:
  explicit VehicleSceneManager(Engine&) {}

  // The registry of the current engine.
  static VehicleSceneManager& Get();

  Ref<SceneObject> currentVehicle;     // the car object on show or driven; may be empty
  Ref<CarController> activePlayerCar;  // the car the player drives; may be empty
  VehicleGameLinks links;

  void SetCurrentVehicle(SceneObject* vehicle) { currentVehicle = vehicle; }
  void SetActivePlayerCar(CarController* car) { activePlayerCar = car; }

  // The player's car: the active player car when it is live, else the live car controller on
  // the object named "PlayerCar", else null.
  CarController* PlayerCar() const;

  // The links, asked safely.
  bool CityControllerPresent() const { return links.cityControllerPresent && links.cityControllerPresent(); }
  bool MenuControllerPresent() const { return links.menuControllerPresent && links.menuControllerPresent(); }
  SceneObject* RearFlares() const { return links.rearFlares ? links.rearFlares() : nullptr; }
  SceneObject* InteriorLight() const { return links.interiorLight ? links.interiorLight() : nullptr; }
  Component* DriftScore() const { return links.driftScore ? links.driftScore() : nullptr; }
  bool ChaseAllowed() const { return links.chaseAllowed && links.chaseAllowed(); }
};

}  // namespace engine
