#pragma once
// The garage content on an engine: car and wheel templates, materials and textures, the car
// records, and the long-lived holder of the catalogue.
#include "content/cars/CarContent.h"
#include "platform/vehicle/CarSetup.h"

#include <memory>

namespace engine {
class CarController;
class Engine;
class Material;
class SceneObject;
}  // namespace engine

namespace backlot::content::cars {

// Registers the templates ("Car_0".., "Wheel_..."), makes the shared materials and textures and
// the car records with their initial values. Once per engine, before any scene loads.
void RegisterCarContent(engine::Engine& engine);

// The object that holds Data_Info_Handler (with the catalogue, the save-folder name and the tyre
// set) and Vehicles_Data_Container. Built in the scene being built when no holder exists yet; the
// holder keeps itself across scene loads, so every later scene finds the first one.
engine::SceneObject* EnsureGarageHolder();

// The template builders.
void BuildCarTemplate(engine::SceneObject& root, int carIndex);
void BuildWheelTemplate(engine::SceneObject& root, const WheelDefinition& wheel);
// A car of the catalogue driven by the game itself (traffic, police): the car's body, lights,
// wheels and physics on `root`, painted with `paint` (null: the car's own body material), and
// none of the player's per-car parts (elements, record, boost, distance counter, sound routing,
// controls). Leaves the tag alone: do not tag it "Player". Returns its controller.
engine::CarController* BuildAiCar(engine::SceneObject& root, int carIndex, std::shared_ptr<engine::Material> paint = nullptr);
// The car controller's setup for a car's tuning.
engine::CarSetup ControllerSetup(const CarTuning& tuning);

// Material names shared by the content.
inline constexpr const char* kRimMaterial = "Rim";
inline constexpr const char* kTyreMaterial = "Tyre";
std::string BodyMaterialName(const CarDefinition& car);

}  // namespace backlot::content::cars
