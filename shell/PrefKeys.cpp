/*
 * Builds the preference keys of single missions by appending the mission's number, in decimal
 * without padding, to a prefix: mission 7 gives the prefix followed by 7.
 */
#include "shell/PrefKeys.h"

namespace backlot::keys {

namespace {
std::string WithNumber(std::string_view prefix, int mission) {
  std::string key(prefix);
  key += std::to_string(mission);
  return key;
}
}  // namespace

std::string ParkingStarsKey(int mission) { return WithNumber(ParkingStarsPrefix, mission); }
std::string StuntsLevelKey(int mission) { return WithNumber(StuntsLevelPrefix, mission); }
std::string StarsLevelKey(int mission) { return WithNumber(StarsLevelPrefix, mission); }

}  // namespace backlot::keys
