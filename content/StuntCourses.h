#pragma once
// The stunt courses file (content/data/stunts.json), read by the strict content reader: the
// courses in play order, each with its name, reward, geometry and the built-in driver's route.
//
// A course is laid out in its own space: x across, y up, z along the way (the course runs along
// +z from its start). Every position is in metres in that space; the scene puts the running copy
// at the stunt controller.
#include "platform/math/Math.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace backlot::content {

// A straight piece of road along z: flat, or a ramp whose top climbs `rise` metres from its start
// to its end. Its top at the start is at `y`; it is one metre thick below its top.
struct StuntRoad {
  bool ramp = false;
  float x = 0.0f;       // middle of the road across
  float y = 0.0f;       // top of the road where it starts
  float z0 = 0.0f;      // where it starts along z
  float z1 = 0.0f;      // where it ends (z1 > z0)
  float width = 10.0f;  // m
  float rise = 0.0f;    // m the top climbs from z0 to z1 (ramps)
};

// A floor shuttling between three points (the middle of its deck's top at each); with `platform`
// it carries a car standing on it.
struct StuntFloor {
  engine::Vec3 points[3]{};  // start, mid, final; the floor starts at the start point
  engine::Vec3 size{8.0f, 0.5f, 12.0f};  // deck width, thickness, length
  float speed = 0.5f;        // share of a leg per second (> 0)
  float wait = 3.0f;         // s of rest at each point (>= 0)
  bool platform = false;
};

// A hammer hanging from a gantry over the road: it swings across the road about z.
struct StuntHammer {
  engine::Vec3 pivot{0.0f};  // the axle, above the road
  float length = 6.5f;       // m from the axle to the middle of the head
  float rotation = 70.0f;    // swing amplitude, degrees
  float timer = 0.0f;        // s along the swing at start
};

// A spinning bar beside the road, turning about z by the tangent of time.
struct StuntSpinner {
  engine::Vec3 hub{0.0f};
  float length = 10.0f;     // m tip to tip
  float rotation = 20.0f;   // degrees per unit of the tangent
  float timer = 0.0f;
};

// A fail volume under a drop: the ground rectangle [x0, x1] x [z0, z1], its top at `top`.
struct StuntDrop {
  float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
  float top = -3.0f;
};

// What the driver waits for at the end of a leg.
enum class StuntHoldKind { None, Floor, Hammer };
struct StuntHold {
  StuntHoldKind kind = StuntHoldKind::None;
  std::string name;      // MovingFloor_N_K or Platform_N_K (a floor), Hammer_N_K
  int point = 0;         // a floor: the point it must rest at (0 start, 1 mid, 2 final)
  float restLeft = 0.0f; // a floor: seconds of that rest still to come, at least
};

// One leg of the route: drive to `to` holding `kmh`; with a hold, stop there and wait.
struct StuntLeg {
  engine::Vec3 to{0.0f};
  float kmh = 40.0f;
  StuntHold hold;
};

struct StuntCourseLayout {
  std::string name;
  int cash = 0;
  int diamond = 0;

  engine::Vec3 start{0.0f};                 // the car's spawn point, heading along +z
  std::vector<StuntRoad> roads;
  std::vector<StuntFloor> floors;
  std::vector<StuntHammer> hammers;
  std::vector<StuntSpinner> spinners;
  std::vector<engine::Vec3> checkpoints;    // on the road, mid-line; the arch stands across it
  engine::Vec3 finish{0.0f};                // on the road, mid-line, on flat ground
  std::vector<engine::Vec3> pickups;        // middle of each pickup
  std::vector<StuntDrop> drops;             // fail volumes under the drops
  std::vector<StuntLeg> route;              // the built-in driver's way from the start past the finish
};

// Reads a course file; nothing and a line in `error` (naming `file`, the course and the member)
// for a refused one.
std::optional<std::vector<StuntCourseLayout>> ParseStuntCourses(std::string_view json, std::string* error,
                                                                std::string_view file = "stunts.json");

// The courses in play: the list UseStuntCourses gave (the game's start reads the content files,
// content/ContentFiles.h), else the built-in file.
const std::vector<StuntCourseLayout>& LoadedStuntCourses();
// Puts `courses` in play for every later scene build; a reference taken before stays valid.
void UseStuntCourses(std::vector<StuntCourseLayout> courses);
// The built-in text of content/data/stunts.json.
std::string_view ShippedStuntsJson();

}  // namespace backlot::content
