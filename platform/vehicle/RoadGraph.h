#pragma once
// A city's roads as a directed graph, for the cars that drive them on their own (traffic, police)
// and for the built-in driver.
//
// Nodes are points on the road surface (y is the road height). A lane runs from one node to
// another in one direction, along the right-hand side of its road; a two-way street is two lanes,
// one each way, between the same nodes. A junction is a node where lanes of more than one road
// meet; lanes of lower rank give way to lanes of higher rank there (side streets to avenues).
// Pavements are their own lanes (kind Pavement), never used by cars.
//
// The city's content builds the graph once when the scene is built; nothing changes it afterwards.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

enum class RoadKind : std::uint8_t {
  Street,    // side streets: give way at junctions
  Avenue,    // the long straight roads
  Ring,      // the road round the city
  Pavement,  // people only
};

// Higher ranks have right of way at a junction.
constexpr int RoadRank(RoadKind kind) {
  switch (kind) {
    case RoadKind::Street: return 0;
    case RoadKind::Avenue: return 2;
    case RoadKind::Ring: return 1;
    case RoadKind::Pavement: return -1;
  }
  return 0;
}

struct RoadNode {
  Vec3 position{0.0f};  // m, on the road surface
  bool junction = false;
};

struct RoadLane {
  int from = 0;              // node index
  int to = 0;                // node index
  RoadKind kind = RoadKind::Street;
  float speedLimitKmh = 50.0f;
  float width = 3.5f;        // m
};

class RoadGraph {
 public:
  int AddNode(Vec3 position, bool junction = false) {
    indexed_ = false;
    nodes_.push_back({position, junction});
    return static_cast<int>(nodes_.size()) - 1;
  }
  int AddLane(int from, int to, RoadKind kind, float speedLimitKmh, float width = 3.5f) {
    indexed_ = false;
    lanes_.push_back({from, to, kind, speedLimitKmh, width});
    return static_cast<int>(lanes_.size()) - 1;
  }
  // A two-way road: a lane each way. Returns the index of the first (from → to).
  int AddRoad(int a, int b, RoadKind kind, float speedLimitKmh, float width = 3.5f) {
    const int first = AddLane(a, b, kind, speedLimitKmh, width);
    AddLane(b, a, kind, speedLimitKmh, width);
    return first;
  }

  const std::vector<RoadNode>& Nodes() const { return nodes_; }
  const std::vector<RoadLane>& Lanes() const { return lanes_; }

  // --- queries (cars only: pavements are never driven) ---------------------------------------
  static constexpr int None = -1;

  // The node a car lane starts or ends at nearest to `point` (on the ground plane); None in a
  // graph without car lanes.
  int NearestNode(Vec3 point) const;
  // The car lanes leaving `node`, by lane index.
  const std::vector<int>& LanesFrom(int node) const;
  // m, from node to node along the ground plane.
  float LaneLength(int lane) const;
  // The shortest way by car lanes from node `from` to node `to`, as the nodes passed, both ends
  // included ({from} when they are the same); empty when `to` cannot be reached or either is not
  // a node.
  std::vector<int> Route(int from, int to) const;

 private:
  void BuildIndex() const;

  std::vector<RoadNode> nodes_;
  std::vector<RoadLane> lanes_;
  // Outgoing car lanes per node, rebuilt on the first query after a change.
  mutable std::vector<std::vector<int>> outgoing_;
  mutable bool indexed_ = false;
};

// The scene's road graph, on the object "RoadNetwork" of a city scene.
class RoadNetwork final : public Component {
 public:
  RoadGraph graph;
};

}  // namespace engine
