#include "platform/vehicle/RoadGraph.h"

#include "platform/core/SceneObject.h"

#include <cmath>
#include <queue>

namespace engine {

namespace {

float GroundDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool IsNode(int node, size_t count) { return node >= 0 && static_cast<size_t>(node) < count; }

}  // namespace

void RoadGraph::BuildIndex() const {
  if (indexed_) return;
  outgoing_.assign(nodes_.size(), {});
  for (size_t i = 0; i < lanes_.size(); ++i) {
    const RoadLane& lane = lanes_[i];
    if (lane.kind == RoadKind::Pavement || !IsNode(lane.from, nodes_.size()) || !IsNode(lane.to, nodes_.size())) continue;
    outgoing_[static_cast<size_t>(lane.from)].push_back(static_cast<int>(i));
  }
  indexed_ = true;
}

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
    if (node == to) break;
    const float here = cost[static_cast<size_t>(node)];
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
  if (from != to && cameFrom[static_cast<size_t>(to)] == None) return {};
  std::vector<int> route{to};
  for (int node = to; node != from; node = cameFrom[static_cast<size_t>(node)]) route.push_back(cameFrom[static_cast<size_t>(node)]);
  return {route.rbegin(), route.rend()};
}

}  // namespace engine
