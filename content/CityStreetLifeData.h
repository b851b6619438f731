#pragma once
// The tunable numbers of the city's street life (city.json, member "streetLife"): how many of
// each thing, the walking pace, the seed that places them. Where each stands is worked out from
// the city's plan (content/CityStreetLife.cpp), so the street life follows an edited grid.
#include <cstdint>

namespace backlot::content {

class ContentObject;

struct CityStreetLifeData {
  uint32_t seed = 5;
  int pedestrians = 36;        // Pedestrian_0 .. : women and men, walking and standing
  int standing = 6;            // of them, standing (Pedestrian_0 and _1 among them)
  float minWalkSpeed = 1.1f;   // m/s
  float maxWalkSpeed = 1.6f;
  int chairs = 24;             // café terraces and the park
  int busStops = 9;
  int bins = 24;
  int mirrors = 4;             // at blind corners
  int hitProps = 12;           // cones, crates and barrels at a building site
  float gateCycleSeconds = 16; // each gate opens and closes once per cycle
};

// Reads the member into `out`; a fault names the member.
void ReadCityStreetLife(const ContentObject& o, CityStreetLifeData& out);

}  // namespace backlot::content
