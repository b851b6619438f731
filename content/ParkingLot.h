#pragma once
// The parking lot as a place: the dressing around every mission, built from the art kit.
//
// Each mission's lot is the box around its start, its bay and its obstacles with room to spare
// for the drive; inside it only paint (bay lines, arrows) and the kerbs along its edge; at the
// edge a fence with lamp posts, trees and planters outside it, and the building the lot belongs
// to behind it. Nothing solid stands inside the lot, so the drive lines stay clear.
#include "content/ParkingMissions.h"

#include <vector>

namespace engine {
class SceneObject;
}

namespace backlot::content {

// The rectangle of a mission's lot in world x/z (min x, min z, max x, max z), m.
struct LotArea {
  float minX, minZ, maxX, maxZ;
};
// What one mission uses: its start, its bay with the lead-in at either end, its obstacles, and
// room around them.
LotArea LotAreaOf(const ParkingMissionLayout& mission);
// The lots of all missions: each mission's area, stretched along the way its start faces for a
// straight run out of the start (up to 140 m, stopping short of the lots ahead).
std::vector<LotArea> LotAreas(const std::vector<ParkingMissionLayout>& missions);

// Dresses the lot under `world`: the ground's material, the outdoor sky and fog, and each
// mission's lot (static scenery, merged). Call once per build, after the ground.
void DressParkingLot(engine::SceneObject* world, const std::vector<ParkingMissionLayout>& missions);

// The target bay's coloured outline and fill under the spot object, on the surface the bay
// stands on (the bottom of its volume: the ground or a deck).
void PaintTargetBay(engine::SceneObject* spot, const ParkingMissionLayout& mission);

}  // namespace backlot::content
