/*
 * Fills the street-life numbers from one content object, giving the permitted range with each read
 * and checking the two values that depend on others.
 */
#include "content/CityStreetLifeData.h"

#include "content/ContentReader.h"

#include <vector>

namespace backlot::content {

void ReadCityStreetLife(const ContentObject& o, CityStreetLifeData& d) {
  d.seed = static_cast<uint32_t>(o.Int("seed", 0, 1000000));
  d.pedestrians = o.Int("pedestrians", 2, 200);
  // The upper limit is the pedestrian count just read, so this must follow it: 36 pedestrians
  // allow 2 to 36 standing.
  d.standing = o.Int("standing", 2, d.pedestrians);
  const std::vector<float> pace = o.Numbers("walkSpeed", 2, {0.3, 3.0, "m/s"});
  if (pace[0] > pace[1]) o.Fail("walkSpeed", "must be [least, most]");
  d.minWalkSpeed = pace[0];
  d.maxWalkSpeed = pace[1];
  d.chairs = o.Int("chairs", 0, 200);
  d.busStops = o.Int("busStops", 0, 40);
  d.bins = o.Int("bins", 0, 200);
  d.mirrors = o.Int("mirrors", 0, 40);
  d.hitProps = o.Int("hitProps", 0, 60);
  d.gateCycleSeconds = o.Number("gateCycleSeconds", {8.0, 120.0, "s"});
}

}  // namespace backlot::content
