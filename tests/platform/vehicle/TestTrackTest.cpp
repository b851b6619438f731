// The test-track scene: the objects scripts rely on, and its trigger box counting the car.
#include "content/TestTrack.h"
#include "VehicleTestUtil.h"

#include "platform/ui/Graphics.h"
#include "platform/vehicle/Autopilot.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

namespace engine::vehicletest {
namespace {

// Builds the test-track scene for each test, checks that its named objects exist, then drives the
// car through the trigger box and into the target box. The builder is registered before the scene
// is loaded by name, and two frames run before the car is looked up. The tests share that car
// pointer and find everything else by name.
class TestTrackScene : public VehicleTest {
 protected:
  TestTrackScene() {
    e.RegisterScene("TestTrack", backlot::content::BuildTestTrack);
    e.LoadScene("TestTrack");
    Steps(2);
    car = VehicleSceneManager::Get().PlayerCar();
  }
  // Gives null for a name matching several objects as well as for one matching none, so the
  // presence test also fails on duplicates.
  SceneObject* Named(const char* name) {
    auto found = e.FindPath(name);
    return found.size() == 1 ? found.front() : nullptr;
  }
  CarController* car = nullptr;
};

TEST_F(TestTrackScene, HasTheObjectsScriptsUse) {
  for (const char* name : {"PlayerCar", "PlayerCamera", "Dashboard/SpeedLabel", "TestTrack", "StartPoint", "BrakeStart",
                           "CornerStart", "RampStart", "CrashStart", "TargetBox", "TriggerBox", "TriggerCount", "Ramp",
                           "MobileControls", "CinematicCameraSystem"})
    EXPECT_NE(Named(name), nullptr) << name;
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->Owner()->Name(), "PlayerCar");
  EXPECT_TRUE(car->Owner()->CompareTag("Player"));
  EXPECT_EQ(Named("PlayerCamera")->Get<VehicleCamera>()->Target(), car);
  EXPECT_EQ(car->GroundedWheels(), 4);
}

TEST_F(TestTrackScene, TheTriggerBoxCountsOneEnterAndOneLeavePerPass) {
  auto* counter = Named("TriggerBox")->Get<backlot::content::TriggerCounter>();
  ASSERT_NE(counter, nullptr);
  car->externallyDriven = true;
  Named("TestTrack")->Get<backlot::content::TestTrack>()->ParkingTuning();
  car->SetThrottle(1.0f);
  // 400 frames of 0.02 s must carry the car right through the box; the counts are read only at the
  // end, so a second enter would show as 2.
  Seconds(8);
  EXPECT_EQ(counter->enters, 1);
  EXPECT_EQ(counter->leaves, 1);
  EXPECT_EQ(Named("TriggerCount")->Get<Text>()->text, "enters 1 leaves 1");
  EXPECT_EQ(DashboardSpeed(), 40);
}

TEST_F(TestTrackScene, TheAutopilotDrivesTheLaneIntoTheTargetBox) {
  SceneObject* start = Named("CornerStart");
  SceneObject* target = Named("TargetBox");
  car->Teleport(start->GetTransform().Position(), start->GetTransform().Rotation());
  Steps(5);
  auto* pilot = car->Owner()->Add<Autopilot>();
  pilot->DriveTo(target);
  // Until gives -1 on a timeout and 0 when already there, so a result of 0 or more means arrival
  // within 60 s.
  ASSERT_GE(Until([&] { return pilot->Arrived(); }, 60), 0.0);
  const Vec3 d = Pos(car) - target->GetTransform().Position();
  EXPECT_LE(std::fabs(d.x), 2.5f);
  EXPECT_LE(std::fabs(d.z), 2.5f);
}

}  // namespace
}  // namespace engine::vehicletest
