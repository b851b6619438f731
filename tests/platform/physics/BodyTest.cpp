// Rigid bodies: kinematic switch, forces and accelerations, frozen axes, drag and gravity, centre
// of mass, sleep, and the two-way link between bodies and transforms.
#include "PhysicsTestUtil.h"

#include <cmath>

namespace engine::physicstest {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, KinematicSwitchStopsTheBodyThenItFollowsItsTransform) {
  SceneObject* car = DynamicBox("Car", Vec3(0, 10, 0), Vec3(1.0f), RigidBodySetup{});
  RigidBody* rb = Body(car);
  rb->SetVelocity(Vec3(5, 0, 0));
  Steps(10);
  // Ten steps of 0.02 s under gravity give about -1.96 m/s, so the body is clearly falling before
  // the switch.
  ASSERT_LT(rb->Velocity().y, -1.0f);

  rb->SetKinematic(true);
  EXPECT_EQ(rb->Velocity(), Vec3(0.0f));
  const Vec3 stopped = Pos(car);
  Steps(10);
  EXPECT_EQ(Pos(car), stopped);  // physics no longer moves it

  car->GetTransform().SetPosition(stopped + Vec3(1, 0, 0));
  Steps(1);
  EXPECT_EQ(Pos(car), stopped + Vec3(1, 0, 0));
  EXPECT_NEAR(rb->WorldCenterOfMass().x, stopped.x + 1, 1e-5f);
  // A kinematic body gets its velocity from how far its transform moved in the step: 1 m in 0.02 s
  // is 50 m/s.
  EXPECT_NEAR(rb->Velocity().x, 1.0f / float(kStep), 0.01f);  // the speed of the move
  // No move during this step, so the derived velocity drops back to zero.
  Steps(1);
  EXPECT_NEAR(rb->Velocity().x, 0.0f, 1e-4f);

  rb->SetKinematic(false);  // back to physics, from rest
  EXPECT_EQ(rb->Velocity(), Vec3(0.0f));
  Steps(5);
  EXPECT_LT(Pos(car).y, stopped.y);
  // x stays where the transform put it, which shows that the 50 m/s of the kinematic move was not
  // carried over into the dynamic body.
  EXPECT_NEAR(Pos(car).x, stopped.x + 1, 1e-5f);
}

TEST_F(Bodies, KinematicBodyPushesDynamicOnes) {
  RigidBodySetup k;
  k.isKinematic = true;
  SceneObject* pusher = DynamicBox("Pusher", Vec3(-2, 0, 0), Vec3(1.0f), k);
  SceneObject* crate = DynamicBox("Crate", Vec3(0, 0, 0));
  for (int i = 0; i < 50; ++i) {
    // Moves in small strides with a step after each, so the pusher has a real speed of 0.04 / 0.02
    // = 2 m/s. Fifty strides take it from -2 to 0.
    pusher->GetTransform().Translate(Vec3(0.04f, 0, 0), Space::World);
    Steps(1);
  }
  EXPECT_NEAR(Pos(pusher).x, 0.0f, 1e-4f);
  // The pusher ends with its front face at x = 0.5, so the crate's centre must have been driven on
  // from 0 to stay ahead of that face.
  EXPECT_GT(Pos(crate).x, 0.9f);  // shoved ahead of it
}

struct PushCase {
  std::string name;
  float mass;
  // Picks the call the test makes. The unit of amount changes with it: m/s² for 0, newtons for 1
  // and newton seconds for 2.
  int kind;      // 0: AddAcceleration, 1: AddForce, 2: AddImpulse
  float amount;  // along x
  float expectedSpeed;
  friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
};

class Pushes : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(Pushes, SpeedAfterOneStepThenNoMore) {
  const PushCase& c = GetParam();
  SceneObject* o = DynamicBox("Box", Vec3(0.0f), Vec3(1.0f), Floating(c.mass));
  RigidBody* rb = Body(o);
  const Vec3 v(c.amount, 0, 0);
  if (c.kind == 0) rb->AddAcceleration(v);
  if (c.kind == 1) rb->AddForce(v);
  if (c.kind == 2) rb->AddImpulse(v);
  Steps(1);
  // The tolerance is relative above 1 m/s and absolute below it: 5e-5 for the impulse row, 1e-5
  // for the others.
  EXPECT_NEAR(rb->Velocity().x, c.expectedSpeed, 1e-5f * std::max(1.0f, c.expectedSpeed));
  Steps(3);  // acts for one step only
  EXPECT_NEAR(rb->Velocity().x, c.expectedSpeed, 1e-5f * std::max(1.0f, c.expectedSpeed));
  EXPECT_EQ(rb->AngularVelocity(), Vec3(0.0f));
}

// One step lasts 0.02 s. An acceleration of 10 gives 10 * 0.02 = 0.2 whatever the mass. A force is
// divided by the mass first, so 1000 kg gives 10 / 1000 * 0.02 = 0.0002. An impulse ignores the
// step length: 10 / 2 = 5.
INSTANTIATE_TEST_SUITE_P(Bodies, Pushes,
                         ::testing::Values(PushCase{"AccelerationLight", 1, 0, 10, 0.2f},
                                           PushCase{"AccelerationHeavy", 1000, 0, 10, 0.2f},
                                           PushCase{"ForceLight", 1, 1, 10, 0.2f},
                                           PushCase{"ForceHeavy", 1000, 1, 10, 0.0002f},
                                           PushCase{"Impulse", 2, 2, 10, 5.0f}),
                         CaseName());

TEST_F(Bodies, FrozenAxesIgnoreWhatWouldMoveThem) {
  RigidBodySetup frozen;
  frozen.constraints = Freeze::Rotation | Freeze::PositionY;
  SceneObject* held = DynamicBox("Held", Vec3(0, 5, 0), Vec3(1, 1, 2), frozen);
  // The control: same shape, same height and same push, but nothing frozen. It stands 10 m away so
  // the two can't touch.
  SceneObject* free = DynamicBox("Free", Vec3(10, 5, 0), Vec3(1, 1, 2), RigidBodySetup{});
  // A push on the front corner, up and sideways: it would lift and tip the car.
  for (SceneObject* o : {held, free})
    Body(o)->AddImpulseAtPoint(Vec3(1, 3, 0), Pos(o) + Vec3(0.5f, 0, 1));
  Steps(10);
  // Compared exactly, because a frozen axis must not pick up even a rounding error.
  EXPECT_EQ(Body(held)->AngularVelocity(), Vec3(0.0f));
  EXPECT_EQ(held->GetTransform().Rotation(), Identity());
  EXPECT_EQ(Pos(held).y, 5.0f);  // neither the push nor gravity lifts or drops it
  EXPECT_GT(Pos(held).x, 0.1f);  // x is free
  // Shows that the push really does turn and move an unfrozen box, so the checks on the held one
  // mean something.
  EXPECT_GT(glm::length(Body(free)->AngularVelocity()), 0.1f);
  EXPECT_NE(Pos(free).y, 5.0f);
}

struct MotionCase {
  std::string name;
  RigidBodySetup setup;
  Vec3 start;
  Vec3 expected;  // velocity after 1 s
  // Per row, because drag is worked out step by step and compared with an exact exponential. Only
  // x and y are compared, so a row that expects motion along z would go unnoticed.
  float tolerance;
  friend void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }
};

// Starts from a floating body so that gravity doesn't mix with the slowing that drag causes.
RigidBodySetup WithDrag(float drag) {
  RigidBodySetup s = Floating();
  s.drag = drag;
  return s;
}

class Motion : public PhysicsTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(Motion, VelocityAfterOneSecond) {
  const MotionCase& c = GetParam();
  SceneObject* o = DynamicBox("Box", Vec3(0.0f), Vec3(1.0f), c.setup);
  Body(o)->SetVelocity(c.start);
  Steps(50);
  const Vec3 v = Body(o)->Velocity();
  EXPECT_NEAR(v.x, c.expected.x, c.tolerance);
  EXPECT_NEAR(v.y, c.expected.y, c.tolerance);
}

// Drag must follow start * exp(-drag * t): 10 * exp(-1) is about 3.68 and 10 * exp(-5) about 0.07.
// The 0.02 tolerance is tight enough to notice the method used: scaling by 1 - 0.02 on each of the
// 50 steps would end near 3.64 and fail.
INSTANTIATE_TEST_SUITE_P(Bodies, Motion,
                         ::testing::Values(MotionCase{"Gravity", RigidBodySetup{}, Vec3(0.0f), Vec3(0, -9.81f, 0), 0.01f},
                                           MotionCase{"NoGravity", Floating(), Vec3(2, 0, 0), Vec3(2, 0, 0), 1e-6f},
                                           MotionCase{"Drag", WithDrag(1), Vec3(10, 0, 0),
                                                      Vec3(10 * std::exp(-1.0f), 0, 0), 0.02f},
                                           MotionCase{"StrongDrag", WithDrag(5), Vec3(10, 0, 0),
                                                      Vec3(10 * std::exp(-5.0f), 0, 0), 0.01f}),
                         CaseName());

TEST_F(Bodies, CentreOfMassOffsetIsWhereItTurns) {
  RigidBodySetup s = Floating();
  s.centerOfMass = Vec3(0, -0.5f, 0);
  SceneObject* car = DynamicBox("Car", Vec3(3, 2, 1), Vec3(2, 1, 4), s);
  RigidBody* rb = Body(car);
  Steps(5);
  EXPECT_EQ(Pos(car), Vec3(3, 2, 1));  // writing the pose back keeps the object where it is
  // The offset is local to the object: 2 - 0.5 = 1.5.
  EXPECT_NEAR(rb->WorldCenterOfMass().y, 1.5f, 1e-6f);

  // A push through the centre of mass has no lever arm, so it adds speed but no spin. Impulses
  // change the velocities at once, so no step is needed before reading them.
  rb->AddImpulseAtPoint(Vec3(1, 0, 0), rb->WorldCenterOfMass());
  EXPECT_NEAR(glm::length(rb->AngularVelocity()), 0.0f, 1e-6f);
  // The object's origin lies 0.5 above the centre of mass, so a push along x has a lever arm along
  // y and turns the body about z.
  rb->AddImpulseAtPoint(Vec3(1, 0, 0), Pos(car));  // above the centre: tips it
  EXPECT_GT(std::fabs(rb->AngularVelocity().z), 0.1f);
}

struct SleepCase {
  std::string name;
  bool canSleep;
  friend void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.name; }
};

class Sleeping : public PhysicsTest, public ::testing::WithParamInterface<SleepCase> {};

// The prop starts with its underside 0.1 above the ground, whose top is at y = 0, and has 4 s to
// settle with its centre at 0.5. The row where sleep is forbidden goes through the same steps and
// must stay awake throughout.
TEST_P(Sleeping, PropsAtRestFallAsleepAndWakeWhenAsked) {
  StaticBox("Ground", Vec3(0, -0.5f, 0), Vec3(20, 1, 20));
  RigidBodySetup s;
  s.canSleep = GetParam().canSleep;
  SceneObject* prop = DynamicBox("Prop", Vec3(0, 0.6f, 0), Vec3(1.0f), s);
  Steps(200);
  EXPECT_EQ(Body(prop)->IsSleeping(), GetParam().canSleep);
  // The static ground is not counted, so the prop alone makes this 0 or 1.
  EXPECT_EQ(P().Stats().awakeBodies, GetParam().canSleep ? 0u : 1u);
  const Vec3 rest = Pos(prop);
  EXPECT_NEAR(rest.y, 0.5f, 0.02f);
  Body(prop)->WakeUp();
  // Waking takes effect at once, without a step in between.
  EXPECT_FALSE(Body(prop)->IsSleeping());
  Body(prop)->AddImpulse(Vec3(0, 5, 0));
  Steps(5);
  EXPECT_GT(Pos(prop).y, rest.y + 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Bodies, Sleeping, ::testing::Values(SleepCase{"Prop", true}, SleepCase{"Awake", false}),
                         CaseName());

TEST_F(Bodies, TransformMovedByHandTeleportsTheBodyAndKeepsItsVelocity) {
  SceneObject* o = DynamicBox("Box", Vec3(0.0f));
  Body(o)->SetVelocity(Vec3(1, 0, 0));
  Steps(3);
  o->GetTransform().SetPosition(Vec3(100, 0, 0));
  Steps(1);
  // The body starts again from 100 and then moves one step at its old 1 m/s: 100 + 0.02. Unlike a
  // kinematic body, a dynamic one doesn't turn the jump itself into speed.
  EXPECT_NEAR(Pos(o).x, 100.0f + float(kStep), 1e-4f);
  EXPECT_NEAR(Body(o)->Velocity().x, 1.0f, 1e-6f);
}

TEST_F(Bodies, ObjectParentedUnderAMovingPlatformMovesWithIt) {
  RigidBodySetup k;
  k.isKinematic = true;
  SceneObject* platform = DynamicBox("Platform", Vec3(0.0f), Vec3(4, 0.5f, 4), k);
  SceneObject* rail = StaticBox("Rail", Vec3(1.5f, 0.5f, 0), Vec3(0.2f, 0.5f, 4));
  rail->SetParent(platform);  // a static collider under a body joins its compound
  SceneObject* crate = DynamicBox("Crate", Vec3(0, 2, 0));
  crate->SetParent(platform);
  Steps(1);

  for (int i = 0; i < 20; ++i) {
    // Twenty moves of 0.1 carry the platform from x = 0 to 2, and the crate has to arrive with it.
    platform->GetTransform().Translate(Vec3(0.1f, 0, 0), Space::World);
    Steps(1);
  }
  EXPECT_NEAR(Pos(crate).x, 2.0f, 1e-4f);
  EXPECT_NEAR(Pos(crate).y, 2.0f, 1e-4f);
  RaycastHit hit;
  // The rail started at x = 1.5 and rode 2 m, so the ray drops at x = 3.5. The hit names the rail
  // as the object but the platform as the body, because the rail's collider now belongs to the
  // platform's compound.
  ASSERT_TRUE(P().Raycast(Vec3(3.5f, 5, 0), Vec3(0, -1, 0), 10, AllLayers, hit));
  EXPECT_EQ(hit.object.Get(), rail);
  EXPECT_EQ(hit.body.Get(), Body(platform));

  crate->SetParent(nullptr);  // off the platform: it stays behind
  for (int i = 0; i < 10; ++i) {
    platform->GetTransform().Translate(Vec3(0.1f, 0, 0), Space::World);
    Steps(1);
  }
  // The platform goes on to x = 3 while the crate stays at the 2 it had when it was released.
  EXPECT_NEAR(Pos(crate).x, 2.0f, 1e-4f);
}

TEST_F(Bodies, BadSettingsAreReportedAndReplaced) {
  RigidBodySetup bad;
  bad.mass = -1;
  bad.drag = std::nanf("");
  SceneObject* o = DynamicBox("Box", Vec3(0.0f), Vec3(1.0f), bad);
  EXPECT_EQ(Body(o)->Mass(), 1.0f);
  EXPECT_EQ(Body(o)->Drag(), 0.0f);
  Body(o)->SetMass(0);
  EXPECT_EQ(Body(o)->Mass(), 1.0f);
  // One error each for the negative mass, the NaN drag and SetMass(0). Counted here, before the
  // colliders below log their own.
  EXPECT_EQ(log::ErrorCount(), 3u);
  EXPECT_TRUE(log::Contains("mass must be finite and above 0"));

  SceneObject* flat = e.CreateObject("Flat");
  // A box with a zero side gets a usable size and still enters the world. A mesh whose index 7
  // points past its three vertices can't be repaired, so it stays out.
  auto* box = flat->Add<BoxCollider>(Vec3(1, 0, 1));
  EXPECT_EQ(box->Size(), Vec3(1.0f));
  EXPECT_TRUE(box->InWorld());
  auto* mesh = flat->Add<MeshCollider>(std::vector<Vec3>{Vec3(0.0f), Vec3(1, 0, 0), Vec3(0, 0, 1)},
                                       std::vector<uint32_t>{0, 1, 7});
  EXPECT_FALSE(mesh->InWorld());
  EXPECT_TRUE(log::Contains("index 7 names no vertex"));
  RaycastHit hit;
  // A zero direction gives no ray to follow, so the cast reports a miss and logs why.
  EXPECT_FALSE(P().Raycast(Vec3(0.0f), Vec3(0.0f), 10, AllLayers, hit));
  EXPECT_TRUE(log::Contains("non-zero finite direction"));
}

}  // namespace
}  // namespace engine::physicstest
