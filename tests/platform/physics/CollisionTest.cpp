// Collision enter: once per touching pair, to both sides, with the other object, its tag, the
// contact point and the approach velocity.
#include "PhysicsTestUtil.h"

#include <cmath>

namespace engine::physicstest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using Collisions = PhysicsTest;

TEST_F(Collisions, LandingReportsTheOtherObjectAndItsTagOnceToBothSides) {
  SceneObject* ground = StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  ground->SetTag("Road");
  Listener* road = Listen(ground);
  // A car: body and scripts on the root, its shell on a child object.
  SceneObject* car = e.CreateObject("Car");
  car->SetTag("Player");
  car->GetTransform().SetPosition(Vec3(0, 1.5f, 0));
  RigidBodySetup s;
  // Keeps the landing flat, so the contact normal stays vertical and the car can't tip into
  // further contacts.
  s.constraints = Freeze::Rotation;
  car->Add<RigidBody>(s);
  Listener* driver = Listen(car);
  SceneObject* shell = e.CreateObject("Shell", car);
  shell->Add<BoxCollider>(Vec3(1.0f));
  Listen(shell);

  Steps(150);  // falls 1 m, lands, rests
  // Each entry reads listener, hit, other object, its tag. Contact on the child's collider is
  // heard by the shell and by the root that owns the body, while the ground is told of the root
  // only. Resting for the remaining steps adds nothing.
  EXPECT_THAT(Take(), UnorderedElementsAre("Ground hit Car Player", "Shell hit Ground Road", "Car hit Ground Road"));
  // Listeners are called after the step has finished, not from within it.
  EXPECT_FALSE(driver->heardInsideStep);

  const Collision& seenByCar = driver->last;
  EXPECT_EQ(seenByCar.other.Get(), ground);
  // Empty because the ground is a static collider without a rigid body.
  EXPECT_FALSE(seenByCar.otherBody);
  EXPECT_EQ(seenByCar.thisCollider.Get(), shell->Get<BoxCollider>());
  EXPECT_EQ(seenByCar.collider.Get(), ground->Get<BoxCollider>());
  EXPECT_NEAR(seenByCar.point.y, 0.0f, 0.05f);
  EXPECT_NEAR(seenByCar.normal.y, 1.0f, 1e-3f);  // from the ground towards the car
  // Fell 1 m: about 4.4 m/s downwards; the ground comes at the car at that speed.
  const float impact = std::sqrt(2 * 9.81f * 1.0f);
  // Relative velocity is the other side's minus one's own: 0 - (-4.43) = +4.43. The slack covers
  // stepping, since a single step of gravity changes the speed by about 0.2 m/s.
  EXPECT_NEAR(seenByCar.relativeVelocity.y, impact, 0.25f);

  const Collision& seenByRoad = road->last;
  EXPECT_EQ(seenByRoad.other.Get(), car);  // the body's object, not the shell
  EXPECT_EQ(seenByRoad.otherBody.Get(), Body(car));
  EXPECT_EQ(seenByRoad.collider.Get(), shell->Get<BoxCollider>());
  // The ground sees the same contact mirrored, so both the normal and the relative velocity change
  // sign.
  EXPECT_NEAR(seenByRoad.normal.y, -1.0f, 1e-3f);
  EXPECT_NEAR(seenByRoad.relativeVelocity.y, -impact, 0.25f);
  // The pair still counts as touching while the car rests, although its enter was reported only
  // once.
  EXPECT_EQ(P().Stats().touchingPairs, 1u);
}

TEST_F(Collisions, BouncingOffAndBackIsAnotherEnter) {
  SceneObject* wall = StaticBox("Wall", Vec3(0.0f), Vec3(1, 4, 4));
  Listen(wall);
  SceneObject* ball = e.CreateObject("Ball");
  ball->GetTransform().SetPosition(Vec3(-3, 0, 0));
  ball->Add<RigidBody>(Floating());
  // Ball and wall get the same material, and the ball must come back with more than 4 of its 5
  // m/s.
  ball->Add<SphereCollider>(0.5f)->SetMaterial({0.0f, 1.0f});
  wall->Get<BoxCollider>()->SetMaterial({0.0f, 1.0f});
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  // The ball's surface is 2 m from the wall's face, so at 5 m/s it arrives after about 20 steps.
  // The other 30 let it move well clear, which ends the contact.
  Steps(50);
  EXPECT_THAT(Take(), ElementsAre("Wall hit Ball Untagged"));
  EXPECT_LT(Body(ball)->Velocity().x, -4.0f);  // bounced back
  ball->GetTransform().SetPosition(Vec3(-3, 0, 0));
  Body(ball)->SetVelocity(Vec3(5, 0, 0));
  Steps(50);
  // Take empties the list, so this entry can only come from the second impact. A pair that has
  // parted is reported again when it next touches.
  EXPECT_THAT(Take(), ElementsAre("Wall hit Ball Untagged"));
}

TEST_F(Collisions, TwoBodiesBothHearTheirCrash) {
  SceneObject* a = DynamicBox("A", Vec3(-2, 0, 0));
  SceneObject* b = DynamicBox("B", Vec3(2, 0, 0));
  a->SetTag("Player");
  b->SetTag("Police");
  Listener* la = Listen(a);
  Listen(b);
  Body(a)->SetVelocity(Vec3(4, 0, 0));
  Body(b)->SetVelocity(Vec3(-4, 0, 0));
  Steps(50);
  EXPECT_THAT(Take(), UnorderedElementsAre("A hit B Police", "B hit A Player"));
  // As A sees it: B's -4 minus its own 4 gives -8.
  EXPECT_NEAR(la->last.relativeVelocity.x, -8.0f, 0.1f);
  EXPECT_EQ(la->last.otherBody.Get(), Body(b));
}

TEST_F(Collisions, StaticMeshIsASurfaceForBodiesCastsAndRidingTriggers) {
  SceneObject* road = e.CreateObject("Road");
  // Two triangles form a flat 20 m square at y = 0.
  road->Add<MeshCollider>(std::vector<Vec3>{Vec3(-10, 0, -10), Vec3(10, 0, -10), Vec3(10, 0, 10), Vec3(-10, 0, 10)},
                          std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  Listen(road);
  RaycastHit hit;
  ASSERT_TRUE(P().Raycast(Vec3(1, 5, 1), Vec3(0, -1, 0), 10, AllLayers, hit));
  EXPECT_EQ(hit.object.Get(), road);
  EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
  // The triangles' winding gives a normal that points down, yet the hit reports one that points
  // up, towards the start of the ray.
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-5f);

  RigidBodySetup fall;
  fall.constraints = Freeze::Rotation;
  SceneObject* crate = DynamicBox("Crate", Vec3(0, 2, 0), Vec3(1.0f), fall);
  // A collector volume riding on a hovering body, its bottom 0.5 m below it.
  SceneObject* drone = e.CreateObject("Drone");
  drone->GetTransform().SetPosition(Vec3(5, 3, 5));
  // Floating, so the drone holds its height of 3 and the net stays well above the road until it is
  // moved.
  drone->Add<RigidBody>(Floating());
  SceneObject* net = e.CreateObject("Net", drone);
  net->Add<SphereCollider>(0.5f)->SetTrigger(true);
  Listen(net);
  Steps(100);
  EXPECT_NEAR(Pos(crate).y, 0.5f, 0.05f);
  EXPECT_THAT(Take(), UnorderedElementsAre("Road hit Crate Untagged"));
  // At 0.4 the net's radius of 0.5 reaches 0.1 below the road's surface, so the two overlap on the
  // next step.
  drone->GetTransform().SetPosition(Vec3(5, 0.4f, 5));
  Steps(1);
  // Trigger overlaps are reported as enter, not hit, and without a tag. The order is checked too:
  // the trigger's side first.
  EXPECT_THAT(Take(), ElementsAre("Net enter Road", "Road enter Net"));
}

TEST_F(Collisions, MergedSceneryReportsItsOwnColliderAndTagAndCanBeSwitchedOff) {
  SceneObject* bench = StaticBox("Bench", Vec3(0, 0, 0), Vec3(2, 1, 2));
  SceneObject* bin = StaticBox("Bin", Vec3(5, 0, 0), Vec3(2, 1, 2));
  StaticBox("Lamp", Vec3(10, 0, 0), Vec3(2, 1, 2));
  bench->SetTag("Bench");
  bin->SetTag("Bin");
  Listen(bench);
  Listen(bin);
  // Comes after all three boxes exist, because the counts below expect each of them in the one
  // merged tile.
  P().MergeStatics();
  ASSERT_EQ(P().Stats().tiles, 1u);
  ASSERT_EQ(P().Stats().mergedColliders, 3u);
  // Switched off after merging on purpose: this one collider has to leave the tile while its
  // neighbours stay solid.
  bench->Get<BoxCollider>()->SetEnabled(false);  // breaks: the car goes through
  RigidBodySetup fall;
  fall.constraints = Freeze::Rotation;
  SceneObject* c1 = DynamicBox("CrateOnBench", Vec3(0, 2, 0), Vec3(1.0f), fall);
  SceneObject* c2 = DynamicBox("CrateOnBin", Vec3(5, 2, 0), Vec3(1.0f), fall);
  Listener* l2 = Listen(c2);
  Steps(100);
  // The bin is still named as itself, with its own tag and collider, although its shape is now
  // part of the tile. The bench hears nothing.
  EXPECT_THAT(Take(), UnorderedElementsAre("Bin hit CrateOnBin Untagged", "CrateOnBin hit Bin Bin"));
  EXPECT_EQ(l2->last.collider.Get(), bin->Get<BoxCollider>());
  EXPECT_NEAR(Pos(c2).y, 1.0f, 0.05f);  // resting on the bin
  // Two seconds of free fall cover nearly 20 m, so anything above -5 would mean something had held
  // the crate up.
  EXPECT_LT(Pos(c1).y, -5.0f);          // fell through where the bench was
  // The bin and the lamp remain merged, and only the bench has gone.
  EXPECT_EQ(P().Stats().mergedColliders, 2u);
}

}  // namespace
}  // namespace engine::physicstest
