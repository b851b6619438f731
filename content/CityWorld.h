#pragma once
// The city as a place, built from the city file with the art kit: the ground, the streets' paint,
// the blocks (pavements with their kerbs, buildings of many heights), street lamps, the park,
// the harbour (quay, piers, containers, cranes, water), the verge and fence at the map's edge and
// a skyline beyond it. Static colliders are plain boxes the physics merges into its tiles.
//
// Objects: City (CityScenery, CityPaint, Ground, HarbourWater, Seabed), ObjectsToTweek_0 (park
// trees), ObjectsToTweek_1 (harbour cranes), ObjectsToTweek_2 (skyline), ObjectsToTweek_3 (street
// lamps), RestartTriggers (RestartTrigger_0 in the harbour's water, RestartTrigger_1..4 below the
// north, east, south and west edges).
#include "content/CityLayout.h"

#include "platform/math/Math.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot::content {

struct CityWorld {
  // Costly scenery the device-class presets switch: park trees, cranes, skyline, lamps. The
  // colliders of what can be hit stay with the city.
  std::vector<engine::SceneObject*> objectsToTweek;
  std::vector<engine::SceneObject*> restartTriggers;  // the harbour's water, then the four edges
  std::vector<engine::Vec3> roofs;                    // the middle of every building's roof, at roof height
};

CityWorld BuildCityWorld(const CityLayout& layout);

}  // namespace backlot::content
