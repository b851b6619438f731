// Line casts: nearest hit on the layers asked for, triggers only when asked, the right collider
// of compounds and of merged scenery.
#include "PhysicsTestUtil.h"

namespace engine::physicstest {
namespace {

using Queries = PhysicsTest;

struct CastCase {
  std::string name;
  Vec3 from, to;
  LayerMask mask;
  QueryTriggers triggers;
  const char* expected;  // object hit, nullptr for none
  float distance;
  float normalX;
  friend void PrintTo(const CastCase& c, std::ostream* os) { *os << c.name; }
};

class LayerCasts : public PhysicsTest, public ::testing::WithParamInterface<CastCase> {
 protected:
  void SetUp() override {
    // Walls 1 m thick at x = 5 (layer 0), 10 (layer 8), 15 (layer 9); a trigger around x = 2.
    StaticBox("Wall0", Vec3(5, 0, 0), Vec3(1, 4, 4));
    StaticBox("Wall8", Vec3(10, 0, 0), Vec3(1, 4, 4))->SetLayer(8);
    StaticBox("Wall9", Vec3(15, 0, 0), Vec3(1, 4, 4))->SetLayer(9);
    TriggerBox("Zone", Vec3(2, 0, 0), Vec3(2.0f));
  }
};

TEST_P(LayerCasts, NearestHitOnTheMaskedLayers) {
  const CastCase& c = GetParam();
  RaycastHit hit;
  const bool got = P().Linecast(c.from, c.to, c.mask, hit, c.triggers);
  if (!c.expected) {
    EXPECT_FALSE(got);
    return;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(hit.object->Name(), c.expected);
  EXPECT_EQ(hit.collider.Get(), hit.object->Get<BoxCollider>());
  EXPECT_FALSE(hit.body);
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  EXPECT_NEAR(hit.point.x, c.from.x + (c.to.x > c.from.x ? c.distance : -c.distance), 1e-3f);
  EXPECT_NEAR(hit.normal.x, c.normalX, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LayerCasts,
    ::testing::Values(CastCase{"All", Vec3(0.0f), Vec3(20, 0, 0), AllLayers, QueryTriggers::Ignore, "Wall0", 4.5f, -1},
                      CastCase{"Layer8", Vec3(0.0f), Vec3(20, 0, 0), LayerBit(8), QueryTriggers::Ignore, "Wall8", 9.5f, -1},
                      CastCase{"Layers8And9", Vec3(0.0f), Vec3(20, 0, 0), LayerBit(8) | LayerBit(9),
                               QueryTriggers::Ignore, "Wall8", 9.5f, -1},
                      CastCase{"Layer9", Vec3(0.0f), Vec3(20, 0, 0), LayerBit(9), QueryTriggers::Ignore, "Wall9", 14.5f, -1},
                      CastCase{"OtherLayer", Vec3(0.0f), Vec3(20, 0, 0), LayerBit(3), QueryTriggers::Ignore, nullptr, 0, 0},
                      CastCase{"NoLayers", Vec3(0.0f), Vec3(20, 0, 0), NoLayers, QueryTriggers::Ignore, nullptr, 0, 0},
                      CastCase{"WithTriggers", Vec3(0.0f), Vec3(20, 0, 0), AllLayers, QueryTriggers::Collide, "Zone", 1.0f, -1},
                      CastCase{"TooShort", Vec3(0.0f), Vec3(4, 0, 0), AllLayers, QueryTriggers::Ignore, nullptr, 0, 0},
                      CastCase{"Backwards", Vec3(20, 0, 0), Vec3(0.0f), LayerBit(0), QueryTriggers::Ignore, "Wall0", 14.5f, 1}),
    CaseName());

// Wheels cast short rays down onto ground slabs hundreds of metres wide: the hit must be exact.
TEST_F(Queries, ShortRaysHitLargeSlabsExactly) {
  for (float size : {400.0f, 1000.0f, 4000.0f}) {
    SceneObject* ground = StaticBox("Slab", Vec3(0, -0.5f, 0), Vec3(size, 1, size));
    for (float x : {0.0f, 37.3f, size * 0.4f}) {
      RaycastHit hit;
      ASSERT_TRUE(P().Linecast(Vec3(x, 0.5f, x * 0.5f), Vec3(x, -0.3f, x * 0.5f), AllLayers, hit)) << size << " at " << x;
      EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f) << size << " at " << x;
      EXPECT_NEAR(hit.distance, 0.5f, 1e-3f) << size << " at " << x;
    }
    Eng().Destroy(ground);
    Steps(1);
  }
}

// Large faces are cast exactly whichever way the line meets them: long lines along a slab onto its
// edge, onto a turned slab, from inside one, and large and small shapes merged into one tile (each
// still answering for itself).
TEST_F(Queries, LargeFacesAreExactFromEverySide) {
  SceneObject* slab = StaticBox("Slab", Vec3(0, -0.5f, 0), Vec3(1000, 1, 1000));
  SceneObject* cone = StaticBox("Cone", Vec3(30, 0.5f, 0), Vec3(1.0f));
  SceneObject* wall = StaticBox("Wall", Vec3(0, 50, 700), Vec3(800, 100, 2));
  wall->GetTransform().SetLocalRotation(FromEuler(0, 30, 0));
  SceneObject* kerb = StaticBox("Kerb", Vec3(60, -0.25f, 0), Vec3(1, 1.5f, 1));  // in the slab's tile cell
  Steps(1);
  struct Line {
    const char* name;
    Vec3 from, to;
    const char* object;
    Vec3 point, normal;
  };
  const float wallZ = 700 - 1 / std::cos(30.0f * Deg2Rad);  // the near face along z, through x = 0
  const Line lines[] = {
      {"DownFarOut", Vec3(480, 2, -470), Vec3(480, -3, -470), "Slab", Vec3(480, 0, -470), Vec3(0, 1, 0)},
      {"AlongToTheEdge", Vec3(-900, -0.5f, 3), Vec3(900, -0.5f, 3), "Slab", Vec3(-500, -0.5f, 3), Vec3(-1, 0, 0)},
      {"SlantedLong", Vec3(-400, 300, 0), Vec3(400, -300, 0), "Slab", Vec3(0, 0, 0), Vec3(0, 1, 0)},
      {"OverTheSlabToTheCone", Vec3(0, 0.5f, 0), Vec3(200, 0.5f, 0), "Cone", Vec3(29.5f, 0.5f, 0), Vec3(-1, 0, 0)},
      {"BackToTheKerb", Vec3(100, 0.3f, 0), Vec3(50, 0.3f, 0), "Kerb", Vec3(60.5f, 0.3f, 0), Vec3(1, 0, 0)},
      {"TurnedWall", Vec3(0, 5, 0), Vec3(0, 5, 900), "Wall", Vec3(0, 5, wallZ), Vec3(0, 0, -1)},
      {"FromInsideHeadingIn", Vec3(3, -0.2f, 3), Vec3(3, -0.9f, 3), "Slab", Vec3(3, -0.2f, 3), Vec3(0, 1, 0)},
      {"FromInsideHeadingOut", Vec3(3, -0.2f, 3), Vec3(3, 5, 3), nullptr, Vec3(0.0f), Vec3(0.0f)},
  };
  for (bool merged : {false, true}) {
    if (merged) {
      P().MergeStatics();
      ASSERT_GE(P().Stats().tiles, 1u);
    }
    for (const Line& l : lines) {
      RaycastHit hit;
      const bool got = P().Linecast(l.from, l.to, AllLayers, hit);
      ASSERT_EQ(got, l.object != nullptr) << l.name << (merged ? " merged" : "");
      if (!got) continue;
      EXPECT_EQ(hit.object->Name(), l.object) << l.name;
      EXPECT_NEAR(Distance(hit.point, l.point), 0.0f, 2e-3f) << l.name << (merged ? " merged" : "");
      if (std::string(l.name) == "TurnedWall") continue;  // its normal is turned with it
      EXPECT_NEAR(glm::dot(hit.normal, l.normal), 1.0f, 1e-4f) << l.name << (merged ? " merged" : "");
    }
  }
  Eng().Destroy(slab);
  Eng().Destroy(cone);
  Eng().Destroy(wall);
  Eng().Destroy(kerb);
}

// More large objects on one line than the exact pass sets aside: the nearest is still found.
TEST_F(Queries, ManyLargeSlabsOnOneLine) {
  for (int i = 0; i < 12; ++i) StaticBox("Slab_" + std::to_string(i), Vec3(0, -10.0f * float(i), 0), Vec3(800, 1, 800));
  RaycastHit hit;
  ASSERT_TRUE(P().Linecast(Vec3(123, -54, 77), Vec3(123, -200, 77), AllLayers, hit));
  EXPECT_EQ(hit.object->Name(), "Slab_6");
  EXPECT_NEAR(hit.point.y, -59.5f, 1e-3f);
  ASSERT_TRUE(P().Linecast(Vec3(123, 5, 77), Vec3(123, -200, 77), AllLayers, hit, QueryTriggers::Ignore));
  EXPECT_EQ(hit.object->Name(), "Slab_0");
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
}

TEST_F(Queries, RaycastStopsAtMaxDistance) {
  StaticBox("Wall", Vec3(0, 0, 10), Vec3(4, 4, 1));
  RaycastHit hit;
  EXPECT_FALSE(P().Raycast(Vec3(0.0f), Vec3(0, 0, 2), 9.0f, AllLayers, hit));
  ASSERT_TRUE(P().Raycast(Vec3(0.0f), Vec3(0, 0, 2), Infinity, AllLayers, hit));
  EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-5f);
}

TEST_F(Queries, CompoundAndMergedCollidersAnswerForThemselves) {
  // A body with two colliders on different layers, side by side along z.
  SceneObject* truck = e.CreateObject("Truck");
  truck->Add<RigidBody>(Floating());
  for (int i = 0; i < 2; ++i) {
    SceneObject* part = e.CreateObject(i == 0 ? "Cab" : "Trailer", truck);
    part->SetLayer(3 + i);
    part->GetTransform().SetLocalPosition(Vec3(0, 0, float(i) * 3));
    part->Add<BoxCollider>(Vec3(2.0f));
  }
  // Merged scenery behind it: two boxes on different layers in one tile.
  StaticBox("Kerb", Vec3(0, 0, 10), Vec3(2.0f))->SetLayer(5);
  StaticBox("Sign", Vec3(0, 0, 13), Vec3(2.0f))->SetLayer(6);
  P().MergeStatics();
  ASSERT_EQ(P().Stats().tiles, 1u);

  struct Want {
    LayerMask mask;
    const char* name;
    bool body;
  };
  for (const Want& w : {Want{LayerBit(3), "Cab", true}, Want{LayerBit(4), "Trailer", true},
                        Want{LayerBit(5), "Kerb", false}, Want{LayerBit(6), "Sign", false}}) {
    RaycastHit hit;
    ASSERT_TRUE(P().Linecast(Vec3(0, 0, -5), Vec3(0, 0, 20), w.mask, hit)) << w.name;
    EXPECT_EQ(hit.object->Name(), w.name);
    EXPECT_EQ(bool(hit.body), w.body) << w.name;
  }
  RaycastHit hit;
  ASSERT_TRUE(P().Linecast(Vec3(0, 0, -5), Vec3(0, 0, 20), AllLayers, hit, QueryTriggers::Ignore, Body(truck)));
  EXPECT_EQ(hit.object->Name(), "Kerb");  // the truck's own colliders are left out
}

}  // namespace
}  // namespace engine::physicstest
