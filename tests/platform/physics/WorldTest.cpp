// The world as a whole: repeatable steps, bodies switched on from inside the step, merging of
// static scenery.
#include "PhysicsTestUtil.h"

#include <BulletDynamics/Dynamics/btActionInterface.h>

#include <bit>
#include <cstring>

namespace engine::physicstest {
namespace {

// A pile of crates knocked over by a pushed car, with a trigger on the way: every pose bit of
// every body after 300 steps, and the trigger's events.
std::vector<uint32_t> RunPile(Journal& heard) {
  // Each call builds its own engine, so no state carries over from one run to the next. The
  // journal belongs to the caller and outlives this engine, which matters because the listener
  // keeps a raw pointer to it.
  Engine e;
  SceneObject* ground = e.CreateObject("Ground");
  ground->GetTransform().SetPosition(Vec3(0, -0.5f, 0));
  ground->Add<BoxCollider>(Vec3(40, 1, 40));
  std::vector<SceneObject*> bodies;
  for (int i = 0; i < 24; ++i) {
    SceneObject* crate = e.CreateObject("Crate");
    // Six layers of four: crate 5 stands at x 0.55, y 1.51, z 0.2 and is turned 35 degrees. Crates
    // are 1 high and layers 1.01 apart, so a layer starts 0.01 above the one below.
    crate->GetTransform().SetPose(Vec3(float(i % 4) * 0.55f, 0.5f + float(i / 4) * 1.01f, float(i % 3) * 0.1f),
                                  FromEuler(0, float(i) * 7, 0));
    crate->Add<RigidBody>();
    crate->Add<BoxCollider>(Vec3(0.5f, 1.0f, 0.5f));
    bodies.push_back(crate);
  }
  SceneObject* zone = e.CreateObject("Zone");
  zone->GetTransform().SetPosition(Vec3(-3, 0.5f, 0));
  zone->Add<BoxCollider>(Vec3(1, 1, 3))->SetTrigger(true);
  zone->Add<Listener>(&heard);
  SceneObject* car = e.CreateObject("Car");
  car->GetTransform().SetPosition(Vec3(-8, 0.6f, 0));
  RigidBodySetup s;
  s.mass = 800;
  s.centerOfMass = Vec3(0, -0.3f, 0);
  car->Add<RigidBody>(s);
  // The underside starts at 0.6 + 0.2 - 0.5 = 0.3, just above the ground, whose top is at y = 0.
  car->Add<BoxCollider>(Vec3(1.8f, 1.0f, 4.0f), Vec3(0, 0.2f, 0));
  bodies.push_back(car);
  for (int f = 0; f < 300; ++f) {
    // The push is renewed before each of the first 120 frames, 2.4 s in all. The upward kick at
    // frame 150 acts away from the centre of mass, so it turns the car as well as lifting it.
    if (f < 120) car->Get<RigidBody>()->AddForce(Vec3(12000, 0, 0));
    if (f == 150)
      car->Get<RigidBody>()->AddImpulseAtPoint(Vec3(0, 2000, 0), car->GetTransform().TransformPoint(Vec3(0.5f, 0.5f, 1)));
    e.Frame(kStep);
  }
  // Without this, two runs that heard nothing would still count as equal journals.
  EXPECT_THAT(heard, ::testing::Contains("Zone enter Car"));
  std::vector<uint32_t> bits;
  for (SceneObject* b : bodies) {
    const Vec3 p = b->GetTransform().Position();
    const Quat q = b->GetTransform().Rotation();
    // Bit patterns are stricter than float comparison, which takes 0 and -0 as equal. Seven words
    // per body, crates first and the car last, give 25 * 7 = 175.
    for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) bits.push_back(std::bit_cast<uint32_t>(f));
  }
  EXPECT_GT(car->GetTransform().Position().x, 0.0f);  // it got through the pile
  return bits;
}

TEST(World, SameInputsGiveBitIdenticalResults) {
  const testsupport::LogCapture quiet;
  Journal heardFirst, heardSecond;
  const std::vector<uint32_t> first = RunPile(heardFirst);
  const std::vector<uint32_t> second = RunPile(heardSecond);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(first, second);
  EXPECT_EQ(heardFirst, heardSecond);
}

// Runs inside Bullet's step, like the vehicle layer's raycast vehicle.
class StepProbe final : public btActionInterface {
 public:
  explicit StepProbe(std::function<void()> fn) : fn_(std::move(fn)) {}
  void updateAction(btCollisionWorld*, btScalar) override {
    // The function is emptied before it is called, so it runs in the first step only, however
    // often Bullet calls the action.
    if (fn_) std::exchange(fn_, nullptr)();
  }
  // Pure virtual in Bullet's interface, so it has to be defined even though nothing is drawn.
  void debugDraw(btIDebugDraw*) override {}

 private:
  std::function<void()> fn_;
};

using Worlds = PhysicsTest;

TEST_F(Worlds, BodiesSwitchedOnOrOffInsideTheStepWaitForItsEnd) {
  SceneObject* old = DynamicBox("Old", Vec3(10, 0, 0));
  SceneObject* fresh = nullptr;
  // The flags start at the opposite of what is expected, so a probe that never ran fails the test.
  bool stepping = false, freshInWorld = true, oldInWorld = false;
  size_t bodiesDuring = 0;
  StepProbe probe([&] {
    stepping = P().IsStepping();
    fresh = DynamicBox("Fresh", Vec3(0.0f));
    old->Hide();
    freshInWorld = Body(fresh)->InWorld() || fresh->Get<BoxCollider>()->InWorld();
    oldInWorld = Body(old)->InWorld();
    bodiesDuring = P().Stats().dynamicBodies;
  });
  ASSERT_TRUE(P().AddAction(&probe));
  Steps(1);
  // The world was given the address of a local, so it must let go of it before the test body ends;
  // the engine lives longer.
  P().RemoveAction(&probe);
  EXPECT_TRUE(stepping);
  EXPECT_FALSE(freshInWorld);
  EXPECT_TRUE(oldInWorld);
  EXPECT_EQ(bodiesDuring, 1u);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(Body(fresh)->InWorld());
  EXPECT_TRUE(fresh->Get<BoxCollider>()->AttachedBody() == Body(fresh));
  EXPECT_FALSE(Body(old)->InWorld());
  // One body before and one after, but a different one: the count alone would not show the swap,
  // hence the InWorld checks above.
  EXPECT_EQ(P().Stats().dynamicBodies, 1u);
  EXPECT_EQ(P().Stats().collisionObjects, 1u);
}

TEST_F(Worlds, StaticSceneryMergesIntoTilesAndStillCollides) {
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) StaticBox("Block", Vec3(float(i) * 10, 0, float(j) * 10), Vec3(2.0f));
  P().MergeStatics();
  PhysicsStats s = P().Stats();
  EXPECT_EQ(s.mergedColliders, 900u);
  EXPECT_EQ(s.staticColliders, 0u);
  EXPECT_EQ(s.tiles, 9u);  // 300 m by 300 m in 100 m cells
  EXPECT_EQ(s.collisionObjects, 9u);

  RigidBodySetup fall;
  fall.constraints = Freeze::Rotation;
  // Block top at 1 plus half a crate gives the resting height of 1.5. Floating() would not do
  // here, since it turns gravity off.
  SceneObject* crate = DynamicBox("Crate", Vec3(150, 3, 150), Vec3(1.0f), fall);
  Steps(100);
  EXPECT_NEAR(Pos(crate).y, 1.5f, 0.05f);  // resting on the block at (150, 0, 150)

  // Merged scenery that is moved anyway leaves its tile and is found where it went.
  SceneObject* moved = e.FindAll("Block")[5];
  // The blocks start at x = 0 and z = 0, so nothing else can be under the ray cast here.
  moved->GetTransform().SetPosition(Vec3(-50, 0, -50));
  // 14 steps would check 896 colliders, four short of all; 15 cover 960.
  Steps(15);  // 900 colliders, checked 64 a step
  RaycastHit hit;
  ASSERT_TRUE(P().Raycast(Vec3(-50, 10, -50), Vec3(0, -1, 0), 20, AllLayers, hit));
  EXPECT_EQ(hit.object.Get(), moved);
  EXPECT_EQ(P().Stats().mergedColliders, 899u);
  EXPECT_EQ(P().Stats().staticColliders, 1u);
}

TEST_F(Worlds, SceneLoadMergesItsScenery) {
  e.RegisterScene("Town", [this](Scene& scene) {
    for (int i = 0; i < 10; ++i) {
      SceneObject* o = scene.CreateObject("House");
      o->GetTransform().SetPosition(Vec3(float(i) * 5, 0, 0));
      o->Add<BoxCollider>(Vec3(4.0f));
    }
    SceneObject* z = scene.CreateObject("Gate");
    z->Add<BoxCollider>(Vec3(4.0f))->SetTrigger(true);
  });
  e.LoadScene("Town");
  // Loading alone leaves the houses separate; the merge shows only after the next frame.
  EXPECT_EQ(P().Stats().staticColliders, 10u);
  Steps(1);
  EXPECT_EQ(P().Stats().staticColliders, 0u);
  EXPECT_EQ(P().Stats().mergedColliders, 10u);
  EXPECT_EQ(P().Stats().triggers, 1u);  // triggers stay on their own
}

}  // namespace
}  // namespace engine::physicstest
