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


TEST(RoadGraph, CarsKeepRightOfTheRoadsMiddleOnTwoWayRoadsOnly) {
  RoadGraph g;
  const int a = g.AddNode({0, 0, 0}), b = g.AddNode({0, 0, 100}), c = g.AddNode({100, 0, 100});
  const int north = g.AddRoad(a, b, RoadKind::Street, 50, 4.0f);  // two-way, 4 m lanes
  const int south = north + 1;
  const int east = g.AddLane(b, c, RoadKind::Street, 50);        // one-way
  EXPECT_EQ(g.OppositeLane(north), south);
  EXPECT_EQ(g.OppositeLane(east), RoadGraph::None);
  EXPECT_FLOAT_EQ(g.LaneOffset(north), 2.0f);
  EXPECT_FLOAT_EQ(g.LaneOffset(east), 0.0f);
  // Heading +z the right-hand side is +x; heading -z it is -x.
  EXPECT_NEAR(g.LanePoint(north, 30).x, 2.0f, 1e-4f);
  EXPECT_NEAR(g.LanePoint(north, 30).z, 30.0f, 1e-4f);
  EXPECT_NEAR(g.LanePoint(south, 30).x, -2.0f, 1e-4f);
  EXPECT_NEAR(g.LanePoint(south, 30).z, 70.0f, 1e-4f);
  EXPECT_NEAR(g.LanePoint(east, 500).x, 100.0f, 1e-4f);  // clamped to the lane's end
  EXPECT_NEAR(g.LanePoint(east, 500).z, 100.0f, 1e-4f);

  // The nearest lane: by the driving line, and the one going the asked way when both are as near.
  EXPECT_EQ(g.NearestLane({1.5f, 0, 40}).lane, north);
  EXPECT_EQ(g.NearestLane({-1.5f, 0, 40}).lane, south);
  const RoadGraph::LanePlace against = g.NearestLane({0.3f, 0, 40}, {0, 0, -1});
  EXPECT_EQ(against.lane, south);
  EXPECT_NEAR(against.along, 60.0f, 1e-3f);
  // A lane the wrong way is still taken when the right way is far off.
  EXPECT_EQ(g.NearestLane({50.0f, 0, 100}, {-1, 0, 0}).lane, east);
  EXPECT_EQ(RoadGraph{}.NearestLane({0, 0, 0}).lane, RoadGraph::None);

  // Places along the lanes, out of the nodes.
  const auto places = g.PlacesAlongLanes(20.0f, 15.0f);
  ASSERT_EQ(places.size(), 3u * 4u);  // 15, 35, 55, 75 on each of the three lanes
  for (const auto& p : places) {
    EXPECT_GE(p.along, 15.0f);
    EXPECT_LE(p.along, 85.0f);
    EXPECT_LT(Distance(p.position, g.LanePoint(p.lane, p.along)), 1e-4f);
  }
}

TEST(RoadGraph, SideStreetsGiveWayToAvenuesAtJunctions) {
  RoadGraph g;
  const int centre = g.AddNode({0, 0, 0}, true);
  const int west = g.AddNode({-100, 0, 0}), east = g.AddNode({100, 0, 0});
  const int south = g.AddNode({0, 0, -100}), bend = g.AddNode({0, 0, 100});
  const int avenue = g.AddRoad(west, centre, RoadKind::Avenue, 60);
  g.AddRoad(centre, east, RoadKind::Avenue, 60);
  const int street = g.AddRoad(south, centre, RoadKind::Street, 50);
  const int ring = g.AddRoad(centre, bend, RoadKind::Ring, 50);
  const int beyond = g.AddNode({0, 0, 200});
  const int onward = g.AddRoad(bend, beyond, RoadKind::Street, 50);  // `bend` is no junction

  EXPECT_TRUE(g.GivesWay(street, avenue));
  EXPECT_FALSE(g.GivesWay(avenue, street));
  EXPECT_FALSE(g.GivesWay(avenue, avenue + 1));
  EXPECT_TRUE(g.GivesWay(ring + 1, avenue));  // the ring ranks between the two
  EXPECT_TRUE(g.GivesWay(street, ring + 1));
  EXPECT_TRUE(g.YieldsAtEnd(street));      // into the junction from the side street
  EXPECT_TRUE(g.YieldsAtEnd(ring + 1));    // from the ring, where the avenue crosses
  EXPECT_FALSE(g.YieldsAtEnd(avenue));     // the avenue has right of way
  EXPECT_FALSE(g.YieldsAtEnd(onward + 1)); // into a plain bend, whatever meets there
  EXPECT_EQ(g.LanesInto(centre).size(), 4u);
}

}  // namespace
}  // namespace engine
