/*
 * Reads the scenery's JSON text into a SceneryNumbers and keeps the sets of numbers that have been
 * put in use. ParseScenery turns bad content into a message and an empty result, while
 * LoadedScenery hands out the newest set. If no set has been given through UseScenery by the first
 * call, LoadedScenery parses the shipped text and keeps the result.
 */
#include "content/ContentReader.h"
#include "content/Scenery.h"

#include <list>

namespace backlot::content {

namespace {

// A list, because push_back leaves its elements where they are: references LoadedScenery gave out
// earlier stay valid after UseScenery adds a set. Nothing here removes a set.
std::list<SceneryNumbers>& InPlay() {
  static std::list<SceneryNumbers> kept;
  return kept;
}

engine::Vec2 Scroll(const ContentObject& o, std::string_view member) {
  const std::vector<float> v = o.Numbers(member, 2, {-10.0, 10.0, "texture widths per second"});
  return {v[0], v[1]};
}

SceneryNumbers ReadScenery(const ContentObject& top) {
  SceneryNumbers n;
  const ContentObject b = top.Object("billboard", {"slats", "width", "height", "postHeight", "turnSpeed", "waitBeforeTurn",
                                                   "waitBetweenParts"});
  n.billboard.slats = b.Int("slats", 1, 32);
  n.billboard.width = b.Number("width", {0.5, 50.0, "m"});
  n.billboard.height = b.Number("height", {0.5, 30.0, "m"});
  n.billboard.postHeight = b.Number("postHeight", {0.0, 50.0, "m"});
  n.billboard.turnSpeed = b.Number("turnSpeed", {1.0, 3600.0, "degrees per second"});
  n.billboard.waitBeforeTurn = b.Number("waitBeforeTurn", {0.0, 600.0, "s"});
  n.billboard.waitBetweenParts = b.Number("waitBetweenParts", {0.0, 60.0, "s"});
  const ContentObject c = top.Object("city", {"craneSpeeds", "skySpeed", "cloudHeight", "cloudSpeed", "clouds",
                                              "harbourScroll", "tickerScroll"});
  // The list's own length is passed on as the count, so the data decides how many speeds there
  // are.
  const auto& speeds = c.List("craneSpeeds", 1);
  n.city.craneSpeeds = c.Numbers("craneSpeeds", speeds.size(), {-90.0, 90.0, "degrees per second"});
  n.city.skySpeed = c.Number("skySpeed", {-90.0, 90.0, "degrees per second"});
  n.city.cloudHeight = c.Number("cloudHeight", {10.0, 2000.0, "m"});
  n.city.cloudSpeed = c.Number("cloudSpeed", {0.0, 50.0, "m/s"});
  n.city.clouds = c.Int("clouds", 0, 64);
  n.city.harbourScroll = Scroll(c, "harbourScroll");
  n.city.tickerScroll = Scroll(c, "tickerScroll");
  n.chevronScroll = Scroll(top.Object("stunts", {"chevronScroll"}), "chevronScroll");
  const ContentObject m = top.Object("miniMap", {"height", "size"});
  n.miniMapHeight = m.Number("height", {10.0, 1000.0, "m"});
  n.miniMapSize = m.Number("size", {0.05, 0.5, "of the screen's height"});
  return n;
}

}  // namespace

std::optional<SceneryNumbers> ParseScenery(std::string_view json, std::string* error, std::string_view file) {
  try {
    const engine::ordered_json root = ParseContentFile(json, file);
    return ReadScenery(ContentObject(root, std::string(file), {"comment", "billboard", "city", "stunts", "miniMap"}));
  } catch (const ContentError& e) {
    // `error` may be null, and success leaves it untouched. Exceptions other than ContentError
    // pass through to the caller.
    if (error) *error = e.what();
    return std::nullopt;
  }
}

// The reference is to the newest set at the time of the call; one held across a UseScenery keeps
// showing the older numbers, so ask again to see the change. Throws ContentError if the shipped
// text does not parse.
const SceneryNumbers& LoadedScenery() {
  auto& kept = InPlay();
  if (kept.empty()) {
    std::string error;
    auto parsed = ParseScenery(ShippedSceneryJson(), &error);
    if (!parsed) throw ContentError("the built-in " + error);
    kept.push_back(std::move(*parsed));
  }
  return kept.back();
}

void UseScenery(SceneryNumbers numbers) { InPlay().push_back(std::move(numbers)); }

}  // namespace backlot::content
