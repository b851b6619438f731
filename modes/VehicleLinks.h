#pragma once
// The facts the vehicle package asks of the game (see engine::VehicleGameLinks): whether the city
// or the menu controller is there, and the brake lights and cabin light of the car whose elements
// were enabled last. Installed once per engine, when the game's scenes are registered.
namespace engine {
class Engine;
}

namespace backlot {

void InstallVehicleGameLinks(engine::Engine& engine);

}  // namespace backlot
