// The speed boost: each call is one push (an acceleration whatever the mass, plus a lift), with no
// cooldown or limit, so two calls in one step push twice as hard as one.
#include "modes/PlayerVehicleSttings.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace backlot {
namespace {

// Forward and upward speed of a free body (no gravity) one physics step after `boosts` boosts.
engine::Vec3 SpeedAfterBoosts(int boosts, float mass) {
  const testsupport::LogCapture quiet;
  engine::Engine e;
  engine::SceneObject* car = e.CreateObject("Car");
  PlayerVehicleSttings* boost = nullptr;
  {
    engine::Engine::BuildScope build(e);
    engine::RigidBodySetup setup;
    setup.mass = mass;
    setup.useGravity = false;
    car->Add<engine::RigidBody>(setup);
    car->Add<engine::BoxCollider>(engine::Vec3(2, 1, 4));
    boost = car->Add<PlayerVehicleSttings>();
    boost->SpeedBoostThrust = 10.0f;
    boost->jumpForce = 3.0f * mass;  // a lift of 3 m/s at the centre of mass
  }
  e.Frame(e.GetTime().FixedStep() * 0.5);  // settle into the world, no physics step yet
  for (int i = 0; i < boosts; ++i) boost->StartSpeedBoost();
  e.Frame(e.GetTime().FixedStep());
  return car->Get<engine::RigidBody>()->Velocity();
}

TEST(BoostTest, TwoBoostsInOneStepPushTwiceAsHardWhateverTheMass) {
  for (float mass : {800.0f, 1600.0f}) {
    const engine::Vec3 one = SpeedAfterBoosts(1, mass);
    const engine::Vec3 two = SpeedAfterBoosts(2, mass);
    EXPECT_NEAR(one.z, 10.0f * 0.02f, 1e-3f) << mass;  // thrust × one fixed step
    EXPECT_NEAR(one.y, 3.0f, 1e-3f) << mass;
    EXPECT_NEAR(two.z, 2.0f * one.z, 1e-4f) << mass;
    EXPECT_NEAR(two.y, 2.0f * one.y, 1e-4f) << mass;
  }
  EXPECT_NEAR(SpeedAfterBoosts(0, 800.0f).z, 0.0f, 1e-6f);
}

}  // namespace
}  // namespace backlot
