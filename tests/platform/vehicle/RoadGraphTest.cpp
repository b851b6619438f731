#include "platform/vehicle/RoadGraph.h"

#include "platform/core/SceneObject.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// A 3 x 3 grid of junctions 100 m apart, two-way streets, with the middle row an avenue.
struct Grid {
  RoadGraph g;
  int node[3][3];
  Grid() {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) node[r][c] = g.AddNode({100.0f * c, 0.0f, 100.0f * r}, true);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c + 1 < 3; ++c) g.AddRoad(node[r][c], node[r][c + 1], r == 1 ? RoadKind::Avenue : RoadKind::Street, 50);
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r + 1 < 3; ++r) g.AddRoad(node[r][c], node[r + 1][c], RoadKind::Street, 50);
  }
};

TEST(RoadGraph, RoutesTakeTheShortestWayAlongLanes) {
  Grid grid;
  const std::vector<int> route = grid.g.Route(grid.node[0][0], grid.node[2][2]);
  ASSERT_EQ(route.size(), 5u);  // four blocks, any shortest way
  EXPECT_EQ(route.front(), grid.node[0][0]);
  EXPECT_EQ(route.back(), grid.node[2][2]);
  for (size_t i = 0; i + 1 < route.size(); ++i) {
    const Vec3 a = grid.g.Nodes()[route[i]].position, b = grid.g.Nodes()[route[i + 1]].position;
    EXPECT_FLOAT_EQ(std::abs(a.x - b.x) + std::abs(a.z - b.z), 100.0f) << "step " << i;
  }
  EXPECT_EQ(grid.g.Route(grid.node[1][1], grid.node[1][1]), std::vector<int>{grid.node[1][1]});
  EXPECT_EQ(grid.g.NearestNode({190.0f, 3.0f, 110.0f}), grid.node[1][2]);
}

TEST(RoadGraph, OneWayLanesAndPavementsAreRespected) {
  RoadGraph g;
  const int a = g.AddNode({0, 0, 0}), b = g.AddNode({0, 0, 50}), c = g.AddNode({0, 0, 100});
  g.AddLane(a, b, RoadKind::Street, 30);
  g.AddLane(b, c, RoadKind::Pavement, 5);  // people only
  EXPECT_EQ(g.Route(a, b), (std::vector<int>{a, b}));
  EXPECT_TRUE(g.Route(b, a).empty());  // against the one-way lane
  EXPECT_TRUE(g.Route(a, c).empty());  // only a pavement leads there
  EXPECT_TRUE(g.Route(a, 99).empty());
  EXPECT_EQ(g.NearestNode({0, 0, 120}), b);  // c lies on a pavement only
  EXPECT_EQ(g.LanesFrom(b).size(), 0u);
  // A lane added later is found by the next query.
  g.AddLane(b, a, RoadKind::Street, 30);
  EXPECT_EQ(g.Route(b, a), (std::vector<int>{b, a}));
  EXPECT_EQ(RoadGraph{}.NearestNode({0, 0, 0}), RoadGraph::None);
}

}  // namespace
}  // namespace engine
