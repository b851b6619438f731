// Trigger enter and leave: once per crossing, on both sides, decided on the shapes' real overlap
// right after the step that made it, and silent once a collider is switched off.
#include "PhysicsTestUtil.h"

#include <cmath>
#include <stdexcept>

namespace engine::physicstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Triggers = PhysicsTest;

TEST_F(Triggers, CrossingRaisesOneEnterAndOneLeaveOnBothObjects) {
  SceneObject* spot = TriggerBox("Spot", Vec3(0.0f));
  Listen(spot);
  // The car's scripts sit on its root, the collider on a child: both hear the trigger.
  SceneObject* car = e.CreateObject("Car");
  car->GetTransform().SetPosition(Vec3(-5, 0, 0));
  car->Add<RigidBody>(Floating());
  Listener* carEars = Listen(car);
  car->Add<Listener>(&journal)->SetEnabled(false);  // switched off: hears nothing
  SceneObject* shell = e.CreateObject("Shell", car);
  shell->Add<BoxCollider>(Vec3(1.0f));
  Listen(shell);
  Body(car)->SetVelocity(Vec3(10, 0, 0));

  float xAtEnter = 0, xAtLeave = 0;
  carEars->onEnter = [&](Collider&) { xAtEnter = Pos(car).x; };
  carEars->onLeave = [&](Collider&) { xAtLeave = Pos(car).x; };
  Steps(100);  // from x = -5 to x = 15

  EXPECT_THAT(Take(), ElementsAre("Spot enter Shell", "Shell enter Spot", "Car enter Spot", "Spot leave Shell",
                                  "Shell leave Spot", "Car leave Spot"));
  EXPECT_FALSE(carEars->heardInsideStep);
  // Delivered after the step, with the transforms already at the new poses.
  EXPECT_GE(xAtEnter, -1.5f);
  EXPECT_LT(xAtEnter, -1.5f + 10 * kStep);
  EXPECT_GT(xAtLeave, 1.5f);
  EXPECT_LE(xAtLeave, 1.5f + 10 * kStep);
}

TEST_F(Triggers, AThrowingHandlerIsLoggedAndTheOthersStillHear) {
  SceneObject* spot = TriggerBox("Spot", Vec3(0.0f));
  Listen(spot)->onEnter = [](Collider&) { throw std::runtime_error("boom"); };
  Listen(spot);
  SceneObject* car = DynamicBox("Car", Vec3(0.0f));
  Listen(car);
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("Spot enter Car", "Spot enter Car", "Car enter Spot"));
  EXPECT_TRUE(log::Contains("Error in Listener.OnTriggerEnter on Spot: boom"));
}

struct SwitchOffCase {
  std::string name;
  bool onTrigger;  // switch off the trigger's side, else the car's
  int how;         // 0: collider off, 1: object hidden, 2: object destroyed
  friend void PrintTo(const SwitchOffCase& c, std::ostream* os) { *os << c.name; }
};

class SwitchOff : public PhysicsTest, public ::testing::WithParamInterface<SwitchOffCase> {};

TEST_P(SwitchOff, MidOverlapEndsTheContactWithoutEvents) {
  const SwitchOffCase& c = GetParam();
  SceneObject* spot = TriggerBox("Spot", Vec3(0.0f));
  SceneObject* car = DynamicBox("Car", Vec3(-3, 0, 0));
  Listen(spot);
  Listen(car);
  Body(car)->SetVelocity(Vec3(5, 0, 0));
  Steps(20);  // inside and parked
  Body(car)->SetVelocity(Vec3(0.0f));
  Steps(2);
  ASSERT_THAT(Take(), ElementsAre("Spot enter Car", "Car enter Spot"));
  ASSERT_EQ(P().Stats().triggerOverlaps, 1u);

  SceneObject* target = c.onTrigger ? spot : car;
  if (c.how == 0) target->Get<BoxCollider>()->SetEnabled(false);
  if (c.how == 1) target->Hide();
  if (c.how == 2) e.Destroy(target);
  Steps(3);
  EXPECT_EQ(P().Stats().triggerOverlaps, 0u);
  if (c.how != 2) car->GetTransform().SetPosition(Vec3(30, 0, 0));  // far away, if it is still there
  Steps(3);
  EXPECT_THAT(Take(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Triggers, SwitchOff,
                         ::testing::Values(SwitchOffCase{"TriggerColliderOff", true, 0},
                                           SwitchOffCase{"TriggerHidden", true, 1},
                                           SwitchOffCase{"TriggerDestroyed", true, 2},
                                           SwitchOffCase{"CarColliderOff", false, 0},
                                           SwitchOffCase{"CarHidden", false, 1},
                                           SwitchOffCase{"CarDestroyed", false, 2}),
                         CaseName());

TEST_F(Triggers, SwitchedBackOnWhileStillOverlappingIsANewEnter) {
  SceneObject* spot = TriggerBox("Spot", Vec3(0.0f));
  SceneObject* car = DynamicBox("Car", Vec3(0.0f));
  Listen(spot);
  Steps(1);
  ASSERT_THAT(Take(), ElementsAre("Spot enter Car"));
  auto* box = spot->Get<BoxCollider>();
  box->SetEnabled(false);
  Steps(2);
  box->SetEnabled(true);
  Steps(2);
  EXPECT_THAT(Take(), ElementsAre("Spot enter Car"));
  car->GetTransform().SetPosition(Vec3(10, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("Spot leave Car"));
}

TEST_F(Triggers, TurningKinematicInsideATriggerKeepsTheOverlap) {
  // The parking win: the car stops (made kinematic) inside the spot, from the spot's own enter.
  SceneObject* spot = TriggerBox("Spot", Vec3(0.0f), Vec3(4.0f));
  Listener* ears = Listen(spot);
  SceneObject* car = DynamicBox("Car", Vec3(-4, 0, 0));
  ears->onEnter = [car](Collider&) { car->Get<RigidBody>()->SetKinematic(true); };
  Body(car)->SetVelocity(Vec3(3, 0, 0));
  Steps(40);  // in after about 25 steps, then it stands
  EXPECT_THAT(Take(), ElementsAre("Spot enter Car"));
  EXPECT_TRUE(Body(car)->IsKinematic());
  EXPECT_EQ(P().Stats().triggerOverlaps, 1u);
  Body(car)->SetKinematic(false);
  Steps(5);
  EXPECT_THAT(Take(), IsEmpty());
  car->GetTransform().SetPosition(Vec3(10, 0, 0));
  Steps(1);
  EXPECT_THAT(Take(), ElementsAre("Spot leave Car"));
}

TEST_F(Triggers, ColliderSwitchedOffInItsOwnEnterHearsNoMoreOfThatStep) {
  // The finish line: two colliders of the car arrive in the same step; the line switches itself
  // off on the first enter.
  SceneObject* finish = TriggerBox("Finish", Vec3(0.0f), Vec3(1, 4, 4));
  Listener* line = Listen(finish);
  line->onEnter = [finish](Collider&) { finish->Get<BoxCollider>()->SetEnabled(false); };
  SceneObject* car = e.CreateObject("Car");
  car->GetTransform().SetPosition(Vec3(-2, 0, 0));
  car->Add<RigidBody>(Floating());
  for (float z : {-1.0f, 1.0f}) {
    SceneObject* part = e.CreateObject("Part", car);
    part->GetTransform().SetLocalPosition(Vec3(0, 0, z));
    part->Add<BoxCollider>(Vec3(1.0f));
  }
  Listen(car);
  Body(car)->SetVelocity(Vec3(10, 0, 0));
  Steps(60);
  EXPECT_THAT(Take(), ElementsAre("Finish enter Part", "Car enter Finish"));
}

// The busy world of a driving scene: scenery along the road, a row of triggers across it.
struct BusyWorldCase {
  std::string name;
  bool merged;
  friend void PrintTo(const BusyWorldCase& c, std::ostream* os) { *os << c.name; }
};

class ExactTiming : public PhysicsTest, public ::testing::WithParamInterface<BusyWorldCase> {};

TEST_P(ExactTiming, EnterAndLeaveComeOnTheFirstStepOfOverlapAndOfSeparation) {
  for (int i = 0; i < 500; ++i)
    for (float side : {-3.0f, 3.0f})
      StaticBox("Wall", Vec3(float(i) * 1.2f - 20, 0, side), Vec3(1.0f, 2.0f, 1.0f));
  constexpr int kTriggers = 50;
  std::vector<SceneObject*> spots;
  for (int i = 0; i < kTriggers; ++i) {
    SceneObject* t = TriggerBox("Spot" + std::to_string(i), Vec3(float(i) * 4.0f, 0, 0), Vec3(2.0f + 0.1f * float(i % 7), 2, 2));
    spots.push_back(t);
  }
  if (GetParam().merged) P().MergeStatics();
  ASSERT_EQ(P().Stats().triggers, size_t(kTriggers));

  RigidBodySetup s = Floating();
  s.constraints = Freeze::Rotation;
  SceneObject* car = DynamicBox("Car", Vec3(-6, 0, 0), Vec3(1.0f), s);
  Listener* ears = Listen(car);
  std::vector<std::string> heard;
  int step = 0;
  ears->onEnter = [&](Collider& t) { heard.push_back(t.Owner()->Name() + " in " + std::to_string(step)); };
  ears->onLeave = [&](Collider& t) { heard.push_back(t.Owner()->Name() + " out " + std::to_string(step)); };
  Body(car)->SetVelocity(Vec3(7.3f, 0, 0));

  // Expected from the poses the game sees after each step.
  std::vector<std::string> expected;
  std::vector<bool> inside(kTriggers, false);
  for (step = 1; step <= 1450; ++step) {  // about 212 m
    e.Frame(kStep);
    const float x = Pos(car).x;
    for (int i = 0; i < kTriggers; ++i) {
      const float half = spots[size_t(i)]->Get<BoxCollider>()->Size().x * 0.5f + 0.5f;
      const bool now = std::fabs(x - Pos(spots[size_t(i)]).x) <= half;
      if (now != inside[size_t(i)]) expected.push_back(spots[size_t(i)]->Name() + (now ? " in " : " out ") + std::to_string(step));
      inside[size_t(i)] = now;
    }
  }
  ASSERT_EQ(expected.size(), size_t(2 * kTriggers));
  EXPECT_EQ(heard, expected);
}

INSTANTIATE_TEST_SUITE_P(Triggers, ExactTiming,
                         ::testing::Values(BusyWorldCase{"SeparateScenery", false}, BusyWorldCase{"MergedScenery", true}),
                         CaseName());

struct PairCase {
  std::string name;
  int setup;  // see the test
  bool reacts;
  friend void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }
};

class WhoMeetsWhom : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(WhoMeetsWhom, TriggersReactToBodiesNotToOtherScenery) {
  const PairCase& c = GetParam();
  SceneObject* pickup = nullptr;
  switch (c.setup) {
    case 0:  // a static trigger over static scenery
      pickup = StaticBox("Pickup", Vec3(0.0f));
      Listen(TriggerBox("Zone", Vec3(0.0f)));
      break;
    case 1: {  // a kinematic body moved by hand into a static trigger
      RigidBodySetup k;
      k.isKinematic = true;
      pickup = DynamicBox("Pickup", Vec3(5, 0, 0), Vec3(1.0f), k);
      Listen(TriggerBox("Zone", Vec3(0.0f)));
      break;
    }
    case 2: {  // a trigger riding on a moving body, driven over static scenery
      pickup = StaticBox("Pickup", Vec3(0.0f));
      SceneObject* car = e.CreateObject("Car");
      car->GetTransform().SetPosition(Vec3(5, 0, 0));
      car->Add<RigidBody>(Floating());
      SceneObject* zone = e.CreateObject("Zone", car);
      zone->Add<SphereCollider>(1.0f)->SetTrigger(true);
      Listen(zone);
      break;
    }
    case 3:  // two static triggers
      pickup = TriggerBox("Pickup", Vec3(0.0f));
      Listen(TriggerBox("Zone", Vec3(0.5f)));
      break;
  }
  Listen(pickup);
  Steps(2);
  if (c.setup == 1) pickup->GetTransform().SetPosition(Vec3(0.5f, 0, 0));
  if (c.setup == 2) e.Find("Car")->GetTransform().SetPosition(Vec3(0.5f, 0, 0));
  Steps(2);
  if (c.reacts)
    EXPECT_THAT(Take(), ElementsAre("Zone enter Pickup", "Pickup enter Zone"));
  else
    EXPECT_THAT(Take(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Triggers, WhoMeetsWhom,
                         ::testing::Values(PairCase{"StaticTriggerOverScenery", 0, false},
                                           PairCase{"KinematicIntoStaticTrigger", 1, true},
                                           PairCase{"RidingTriggerOverScenery", 2, true},
                                           PairCase{"TwoStaticTriggers", 3, false}),
                         CaseName());

// Every trigger shape meets a sphere rolling along the x axis through its centre: the first
// overlap is when the centres are the two x extents apart.
struct ShapeCase {
  std::string name;
  ColliderKind kind;
  float extent;  // half size of the trigger along x
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerShapes : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(TriggerShapes, OverlapStartsWhereTheSurfacesMeet) {
  const ShapeCase& c = GetParam();
  SceneObject* zone = e.CreateObject("Zone");
  Collider* col = nullptr;
  switch (c.kind) {
    case ColliderKind::Box: col = zone->Add<BoxCollider>(Vec3(2 * c.extent, 1, 1)); break;
    case ColliderKind::Sphere: col = zone->Add<SphereCollider>(c.extent); break;
    case ColliderKind::Capsule:
      col = zone->Add<CapsuleCollider>(0.5f, 2 * c.extent, CapsuleCollider::Axis::X);
      break;
    case ColliderKind::Mesh: {
      // A cube of half size `extent` as a mesh: a trigger uses its convex hull.
      std::vector<Vec3> v;
      for (int i = 0; i < 8; ++i)
        v.emplace_back(i & 1 ? c.extent : -c.extent, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
      std::vector<uint32_t> idx = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                   2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
      col = zone->Add<MeshCollider>(std::move(v), std::move(idx));
      break;
    }
  }
  col->SetTrigger(true);
  ASSERT_TRUE(col->InWorld());
  SceneObject* ball = e.CreateObject("Ball");
  ball->GetTransform().SetPosition(Vec3(-4, 0, 0));
  ball->Add<RigidBody>(Floating());
  ball->Add<SphereCollider>(0.25f);
  Listener* ears = Listen(ball);
  float gapAtEnter = -1, gapAtLeave = -1;
  ears->onEnter = [&](Collider&) { gapAtEnter = std::fabs(Pos(ball).x) - (c.extent + 0.25f); };
  ears->onLeave = [&](Collider&) { gapAtLeave = std::fabs(Pos(ball).x) - (c.extent + 0.25f); };
  Body(ball)->SetVelocity(Vec3(3.0f, 0, 0));
  Steps(150);
  EXPECT_THAT(Take(), ElementsAre("Ball enter Zone", "Ball leave Zone"));
  // Within one step's travel (0.06 m) after the surfaces meet and part.
  EXPECT_LE(gapAtEnter, 1e-4f);
  EXPECT_GT(gapAtEnter, -0.06f - 1e-4f);
  EXPECT_GT(gapAtLeave, -1e-4f);
  EXPECT_LE(gapAtLeave, 0.06f + 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerShapes,
                         ::testing::Values(ShapeCase{"Box", ColliderKind::Box, 1.0f},
                                           ShapeCase{"Sphere", ColliderKind::Sphere, 0.75f},
                                           ShapeCase{"Capsule", ColliderKind::Capsule, 1.5f},
                                           ShapeCase{"ConvexMesh", ColliderKind::Mesh, 1.25f}),
                         CaseName());

}  // namespace
}  // namespace engine::physicstest
