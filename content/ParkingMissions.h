#pragma once
// The parking missions file (content/data/parking.json): each mission's start, spot, reward and
// obstacles, read by the strict content reader.
#include "platform/math/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

enum class ObstacleKind { Car, Wall, Cone, Ramp };

struct ParkingObstacle {
  ObstacleKind kind = ObstacleKind::Cone;  // the file's "car", "wall", "cone" or "ramp"
  engine::Vec3 position{0};                // where it stands, m (a ramp: the middle of its foot)
  float yaw = 0;                           // degrees (a ramp climbs along it)
  engine::Vec3 size{0};                    // walls: width, height, length; ramps: width, rise, run (m); else unused
};

struct ParkingMissionLayout {
  std::string name;
  std::string title;              // shown at the mission's start
  std::string goal;               // one line under the title ("Park in the blue bay")
  engine::Vec3 startPosition{0};  // m
  float startYaw = 0;             // degrees
  engine::Vec3 spotPosition{0};   // the middle of the spot (its painted bay and trigger volume), m
  float spotYaw = 0;              // degrees
  engine::Vec3 spotSize{3, 2, 6}; // width, height, length of the painted bay, m (the trigger volume is inset)
  int cash = 0;
  int diamond = 0;
  std::vector<ParkingObstacle> obstacles;
};

// Reads a mission file; nothing and a line in `error` (naming `file`, the mission and the member)
// for a refused one.
std::optional<std::vector<ParkingMissionLayout>> ParseParkingMissions(std::string_view json, std::string* error,
                                                                      std::string_view file = "parking.json");

// The missions in play: the list UseParkingMissions gave (the game's start reads the content
// files, content/ContentFiles.h), else the built-in file.
const std::vector<ParkingMissionLayout>& LoadedParkingMissions();
// Puts `missions` in play for every later scene build. Earlier lists stay alive, so a reference
// taken before stays valid.
void UseParkingMissions(std::vector<ParkingMissionLayout> missions);
// The built-in text of content/data/parking.json.
std::string_view ShippedParkingJson();

}  // namespace backlot::content
