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

  // --- lanes as cars drive them ------------------------------------------------------------------
  // The car lanes arriving at `node`, by lane index.
  const std::vector<int>& LanesInto(int node) const;
  // The lane of the same road running the other way (same two nodes), or None: a one-way lane.
  int OppositeLane(int lane) const;
  // Unit direction of a lane on the ground plane (from its start node to its end node).
  Vec3 LaneDirection(int lane) const;
  // m to the right of the line between the nodes that cars keep to: half a lane width on a
  // two-way road (each direction keeps to its own side), none on a one-way lane.
  float LaneOffset(int lane) const;
  // The point cars drive through `along` m from the lane's start (clamped to the lane), on the
  // road surface, shifted by LaneOffset to the right.
  Vec3 LanePoint(int lane, float along) const;

  // A place on a car lane.
  struct LanePlace {
    int lane = None;
    float along = 0.0f;    // m from the lane's start
    Vec3 position{0.0f};   // on the driving line (LanePoint)
    Vec3 direction{0.0f};  // the lane's direction
    float distance = 0.0f; // m on the ground plane from the point asked about (NearestLane)
  };
  // The car lane whose driving line passes nearest to `point` on the ground plane. With a
  // `heading`, a lane counts 3 m farther for each unit of (1 - cosine) of its angle to the
  // heading (across it: 3 m, against it: 6 m), so near a junction a car's own lane wins over the
  // crossing ones and a road's two directions are told apart. lane is None in a graph without
  // car lanes.
  LanePlace NearestLane(Vec3 point, Vec3 heading = Vec3(0.0f)) const;
  // Places every `spacing` m along every car lane, keeping `clearOfNodes` m from both of its
  // nodes (out of the junctions); lanes too short for that give none. The list is kept until the
  // graph changes or other figures are asked for.
  const std::vector<LanePlace>& PlacesAlongLanes(float spacing, float clearOfNodes) const;

  // --- right of way ------------------------------------------------------------------------------
  // A car on `lane` gives way to a car on `other` at a junction: its road ranks lower.
  bool GivesWay(int lane, int other) const;
  // A car on `lane` has to look out for crossing traffic before the lane's end node: the node is
  // a junction where a car lane of a higher rank than this one arrives.
  bool YieldsAtEnd(int lane) const;

 private:
  void BuildIndex() const;

  std::vector<RoadNode> nodes_;
  std::vector<RoadLane> lanes_;
  // Outgoing and incoming car lanes per node, and per lane its direction, offset, start and
  // length, rebuilt on the first query after a change.
  mutable std::vector<std::vector<int>> outgoing_;
  mutable std::vector<std::vector<int>> incoming_;
  mutable std::vector<Vec3> directions_;
  mutable std::vector<float> offsets_;
  mutable std::vector<Vec3> starts_;     // LanePoint(lane, 0)
  mutable std::vector<float> lengths_;   // LaneLength(lane)
  // The last PlacesAlongLanes list and the figures it was made for.
  mutable std::vector<LanePlace> places_;
  mutable float placesSpacing_ = 0.0f, placesClear_ = 0.0f;
  mutable bool placesValid_ = false;
  mutable bool indexed_ = false;
};

// The scene's road graph, on the object "RoadNetwork" of a city scene.
class RoadNetwork final : public Component {
 public:
  RoadGraph graph;
};

}  // namespace engine
