/*
 * Answers questions about a network of nodes joined by one-way lanes: the shortest route, the lane
 * nearest a point, points along lanes and who gives way. An index of the lanes at each node, with
 * their directions, sideways offsets, starts and lengths, is built by the first query that needs
 * it and reused while indexed_ is set. Pavement lanes stay out of the index, so routing and the
 * nearest-lane search see car lanes only. Distances are measured on the ground, ignoring height.
 */
#include "platform/vehicle/RoadGraph.h"

#include "platform/core/SceneObject.h"

#include <cmath>
#include <queue>

namespace engine {

namespace {

float GroundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool IsNode(int node, size_t count) { return node >= 0 && static_cast<size_t>(node) < count; }

// m a lane counts farther per unit of (1 - cosine) of its angle to the heading asked about.
constexpr float kHeadingCost = 3.0f;

}  // namespace

void RoadGraph::BuildIndex() const {
  if (indexed_) return;
  outgoing_.assign(nodes_.size(), {});
  incoming_.assign(nodes_.size(), {});
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& lane = lanes_[i];
    // A lane naming a node that does not exist is left out here, so a walk through outgoing_ can
    // use its ends as indices unchecked.
    if (lane.kind == RoadKind::Pavement || !IsNode(lane.from, nodes_.size()) || !IsNode(lane.to, nodes_.size())) continue;
    outgoing_[static_cast<size_t>(lane.from)].push_back(static_cast<int>(i));
    incoming_[static_cast<size_t>(lane.to)].push_back(static_cast<int>(i));
  }
  // Set before the rest is filled in, because OppositeLane and LanePoint below call BuildIndex
  // again; with the flag still false they would recurse without end. The lane lists must be
  // complete by now, since OppositeLane reads them.
  indexed_ = true;
  placesValid_ = false;
  // Lanes with a missing end or almost no length keep these defaults: heading +z, no offset.
  directions_.assign(lanes_.size(), Vec3(0.0f, 0.0f, 1.0f));
  offsets_.assign(lanes_.size(), 0.0f);
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& l = lanes_[i];
    if (!IsNode(l.from, nodes_.size()) || !IsNode(l.to, nodes_.size())) continue;
    Vec3 d = nodes_[static_cast<size_t>(l.to)].position - nodes_[static_cast<size_t>(l.from)].position;
    d.y = 0.0f;
    const float length = Magnitude(d);
    if (length > 1e-4f) directions_[i] = d / length;
    // Two-way roads share one line between their nodes, so each direction moves half a lane to its
    // right: 3.5 m wide gives 1.75 m. A one-way lane stays on the line. Pavements are excluded by
    // kind, as OppositeLane could find a car lane between the same nodes.
    if (l.kind != RoadKind::Pavement && OppositeLane(static_cast<int>(i)) != None) offsets_[i] = l.width * 0.5f;
  }
  // A separate pass, since LanePoint needs the directions and offsets from the loop above.
  starts_.assign(lanes_.size(), Vec3(0.0f));
  lengths_.assign(lanes_.size(), 0.0f);
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& l = lanes_[i];
    if (!IsNode(l.from, nodes_.size()) || !IsNode(l.to, nodes_.size())) continue;
    starts_[i] = LanePoint(static_cast<int>(i), 0.0f);
    lengths_[i] = LaneLength(static_cast<int>(i));
  }
}

// Goes through the lanes rather than the nodes, so a node that no car lane touches is never the
// answer. None when there is no such lane.
int RoadGraph::NearestNode(Vec3 point) const {
  BuildIndex();
  int best = None;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (const RoadLane& lane : lanes_) {
    if (lane.kind == RoadKind::Pavement) continue;
    for (int node : {lane.from, lane.to}) {
      if (!IsNode(node, nodes_.size())) continue;
      const float d = GroundDistance(nodes_[static_cast<size_t>(node)].position, point);
      if (d < bestDistance) {
        bestDistance = d;
        best = node;
      }
    }
  }
  return best;
}

const std::vector<int>& RoadGraph::LanesFrom(int node) const {
  static const std::vector<int> none;
  BuildIndex();
  return IsNode(node, nodes_.size()) ? outgoing_[static_cast<size_t>(node)] : none;
}

float RoadGraph::LaneLength(int lane) const {
  const RoadLane& l = lanes_.at(static_cast<size_t>(lane));
  return GroundDistance(nodes_.at(static_cast<size_t>(l.from)).position, nodes_.at(static_cast<size_t>(l.to)).position);
}

// A* with the straight-line distance as the estimate (never more than the way along lanes).
std::vector<int> RoadGraph::Route(int from, int to) const {
  if (!IsNode(from, nodes_.size()) || !IsNode(to, nodes_.size())) return {};
  BuildIndex();
  const Vec3 goal = nodes_[static_cast<size_t>(to)].position;
  std::vector<float> cost(nodes_.size(), std::numeric_limits<float>::infinity());
  std::vector<int> cameFrom(nodes_.size(), None);
  using Entry = std::pair<float, int>;  // estimated total, node
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  cost[static_cast<size_t>(from)] = 0.0f;
  open.push({GroundDistance(nodes_[static_cast<size_t>(from)].position, goal), from});
  while (!open.empty()) {
    const auto [estimate, node] = open.top();
    open.pop();
    // The estimate never exceeds the real way, so the cost of the goal is final once it comes off
    // the queue.
    if (node == to) break;
    const float here = cost[static_cast<size_t>(node)];
    // A node is pushed again when a shorter way to it turns up, and the old entry stays queued.
    // Taking the estimate off gives the cost it was pushed with: 120 less 20 to the goal is 100,
    // skipped if the node now costs 90. The margin absorbs rounding.
    if (estimate - GroundDistance(nodes_[static_cast<size_t>(node)].position, goal) > here + 1e-3f) continue;  // stale entry
    for (int laneIndex : outgoing_[static_cast<size_t>(node)]) {
      const int next = lanes_[static_cast<size_t>(laneIndex)].to;
      const float through = here + LaneLength(laneIndex);
      if (through < cost[static_cast<size_t>(next)]) {
        cost[static_cast<size_t>(next)] = through;
        cameFrom[static_cast<size_t>(next)] = node;
        open.push({through + GroundDistance(nodes_[static_cast<size_t>(next)].position, goal), next});
      }
    }
  }
  // The start has no predecessor either, so from == to must not count as unreachable; it yields a
  // route of that one node.
  if (from != to && cameFrom[static_cast<size_t>(to)] == None) return {};
  std::vector<int> route{to};
  for (int node = to; node != from; node = cameFrom[static_cast<size_t>(node)]) route.push_back(cameFrom[static_cast<size_t>(node)]);
  return {route.rbegin(), route.rend()};
}

const std::vector<int>& RoadGraph::LanesInto(int node) const {
  static const std::vector<int> none;
  BuildIndex();
  return IsNode(node, nodes_.size()) ? incoming_[static_cast<size_t>(node)] : none;
}

int RoadGraph::OppositeLane(int lane) const {
  const RoadLane& l = lanes_.at(static_cast<size_t>(lane));
  for (int other : LanesFrom(l.to))
    if (lanes_[static_cast<size_t>(other)].to == l.from) return other;
  return None;
}

Vec3 RoadGraph::LaneDirection(int lane) const {
  BuildIndex();
  return directions_.at(static_cast<size_t>(lane));
}

float RoadGraph::LaneOffset(int lane) const {
  BuildIndex();
  return offsets_.at(static_cast<size_t>(lane));
}

// `along` is clamped to the lane, and the height is interpolated between the two nodes. A lane of
// almost no length gives its start.
Vec3 RoadGraph::LanePoint(int lane, float along) const {
  const RoadLane& l = lanes_.at(static_cast<size_t>(lane));
  const Vec3 a = nodes_.at(static_cast<size_t>(l.from)).position, b = nodes_.at(static_cast<size_t>(l.to)).position;
  const float length = LaneLength(lane);
  const float t = length > 1e-4f ? Clamp01(along / length) : 0.0f;
  const Vec3 d = LaneDirection(lane);
  const Vec3 right(d.z, 0.0f, -d.x);  // +z forward, +x right: the right of a lane heading +z is +x
  return a + (b - a) * t + right * LaneOffset(lane);
}

RoadGraph::LanePlace RoadGraph::NearestLane(Vec3 point, Vec3 heading) const {
  BuildIndex();
  heading.y = 0.0f;
  const bool withHeading = Magnitude(heading) > 1e-4f;
  if (withHeading) heading = Normalized(heading);
  LanePlace best;
  float bestCost = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& l = lanes_[i];
    if (l.kind == RoadKind::Pavement || !IsNode(l.from, nodes_.size()) || !IsNode(l.to, nodes_.size())) continue;
    const int lane = static_cast<int>(i);
    const Vec3 start = starts_[i], d = directions_[i];
    const float length = lengths_[i];
    Vec3 rel = point - start;
    rel.y = 0.0f;
    const float along = Clamp(glm::dot(rel, d), 0.0f, length);
    // A lane whose line cannot come nearer than the best so far is not looked at closely (the
    // slack covers the rounding of this shortcut against LanePoint's own figures).
    const Vec3 off = rel - d * along;
    // The heading cost is never negative, so distance alone can rule a lane out. The first lane
    // always passes, bestCost being infinite.
    if (off.x * off.x + off.z * off.z > (bestCost + 0.05f) * (bestCost + 0.05f)) continue;
    const Vec3 at = LanePoint(lane, along);
    const float distance = GroundDistance(at, point);
    // Adds 0 m for a lane going the same way, 3 m for one square across and 6 m for one going the
    // opposite way. An oncoming lane 2 m off costs 8 and loses to a matching one 5 m off.
    const float cost = distance + (withHeading ? kHeadingCost * (1.0f - glm::dot(d, heading)) : 0.0f);
    if (cost < bestCost) {
      bestCost = cost;
      best = {lane, along, at, d, distance};
    }
  }
  return best;
}

// Keeps only the result for the last pair of arguments; a call with another pair refills the same
// vector, changing what earlier callers hold by reference.
const std::vector<RoadGraph::LanePlace>& RoadGraph::PlacesAlongLanes(float spacing, float clearOfNodes) const {
  BuildIndex();
  if (placesValid_ && spacing == placesSpacing_ && clearOfNodes == placesClear_) return places_;
  placesValid_ = true;
  placesSpacing_ = spacing;
  placesClear_ = clearOfNodes;
  std::vector<LanePlace>& places = places_;
  places.clear();
  // Zero or less would never advance the loop below; written this way round, the test also stops
  // NaN.
  if (!(spacing > 0.0f)) return places;
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& l = lanes_[i];
    if (l.kind == RoadKind::Pavement || !IsNode(l.from, nodes_.size()) || !IsNode(l.to, nodes_.size())) continue;
    const int lane = static_cast<int>(i);
    const float length = LaneLength(lane);
    // With 50 m of lane, 10 m clear and 15 m spacing, the places are at 10, 25 and 40. A lane
    // shorter than twice clearOfNodes gets none.
    for (float along = clearOfNodes; along <= length - clearOfNodes; along += spacing)
      places.push_back({lane, along, LanePoint(lane, along), LaneDirection(lane), 0.0f});
  }
  return places;
}

bool RoadGraph::GivesWay(int lane, int other) const {
  return RoadRank(lanes_.at(static_cast<size_t>(lane)).kind) < RoadRank(lanes_.at(static_cast<size_t>(other)).kind);
}

// True only at a junction where some other car lane of strictly higher rank arrives; between equal
// ranks neither yields.
bool RoadGraph::YieldsAtEnd(int lane) const {
  const RoadLane& l = lanes_.at(static_cast<size_t>(lane));
  if (!nodes_.at(static_cast<size_t>(l.to)).junction) return false;
  for (int other : LanesInto(l.to))
    if (other != lane && GivesWay(lane, other)) return true;
  return false;
}

}  // namespace engine
