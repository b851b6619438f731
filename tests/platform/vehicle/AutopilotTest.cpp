// The built-in driver: around a corner into a 5 m box, out of a dead end, to a point, and along a
// route of legs with a hold.
#include "VehicleTestUtil.h"

#include "platform/vehicle/Autopilot.h"

namespace engine::vehicletest {
namespace {

class AutopilotTest : public VehicleTest {
 protected:
  AutopilotTest() { Ground(); }

  // A lane 10 m wide running north from (0, 0) and turning east after 62 m, walls 2 m high; the
  // target box sits 5 m square at (50, 62): 80 m from the start in a straight line.
  SceneObject* CorneredLane() {
    auto wallX = [&](const char* n, float x, float z0, float z1) { Wall(n, Vec3(x, 1, (z0 + z1) / 2), Vec3(1, 2, z1 - z0)); };
    auto wallZ = [&](const char* n, float z, float x0, float x1) { Wall(n, Vec3((x0 + x1) / 2, 1, z), Vec3(x1 - x0, 2, 1)); };
    wallX("West", -5.5f, -6, 68);
    wallX("Inner", 5.5f, -6, 56.5f);
    wallZ("North", 67.5f, -6, 61);
    wallZ("SouthEast", 56.5f, 5.5f, 61);
    wallZ("South", -5.5f, -6, 6);
    wallX("End", 60.5f, 56, 68);
    return TargetBox(Vec3(50, 1, 62));
  }
  SceneObject* TargetBox(Vec3 at) {
    Engine::BuildScope build(e);
    SceneObject* box = e.CreateObject("TargetBox");
    box->GetTransform().SetPosition(at);
    box->Add<BoxCollider>(Vec3(5, 2, 5))->SetTrigger(true);
    return box;
  }
  static bool InsideBox(Vec3 p, Vec3 centre, float half) {
    return std::fabs(p.x - centre.x) <= half && std::fabs(p.z - centre.z) <= half;
  }
  Autopilot* Pilot(CarController* car) { return car->Owner()->Add<Autopilot>(); }
};

struct TuningCase {
  const char* name;
  CarSetup setup;
};

class AroundTheCorner : public AutopilotTest, public ::testing::WithParamInterface<TuningCase> {};

TEST_P(AroundTheCorner, StopsInsideTheFiveMetreBox) {
  SceneObject* box = CorneredLane();
  ASSERT_NEAR(Magnitude(box->GetTransform().Position() - Vec3(0, 1, 0)), 80.0f, 0.5f);
  CarController* car = Car(GetParam().setup);
  Autopilot* pilot = Pilot(car);
  Steps(5);
  pilot->DriveTo(box);
  EXPECT_TRUE(car->externallyDriven);
  ASSERT_GE(Until([&] { return pilot->Arrived(); }, 45), 0.0) << "stuck at " << Pos(car).x << ", " << Pos(car).z;
  EXPECT_TRUE(InsideBox(Pos(car), Vec3(50, 0, 62), 2.5f));
  EXPECT_LT(car->SpeedKmh(), 0.5f);
  const Vec3 stopped = Pos(car);
  Seconds(2);
  EXPECT_LT(Distance(stopped, Pos(car)), 0.02f);  // it stays stopped
  pilot->Stop();
  EXPECT_FALSE(car->externallyDriven);
  EXPECT_EQ(car->ThrottleInput(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Tunings, AroundTheCorner,
                         ::testing::Values(TuningCase{"Parking", ParkingTuning()}, TuningCase{"City", CityTuning(220)}),
                         CaseName{});

TEST_F(AutopilotTest, BacksOutOfADeadEnd) {
  // A pocket: walls close ahead and on both sides; the target lies behind the car.
  Wall("Ahead", Vec3(0, 1, 4.5f), Vec3(6, 2, 1));
  Wall("Left", Vec3(-2.6f, 1, 0), Vec3(1, 2, 10));
  Wall("Right", Vec3(2.6f, 1, 0), Vec3(1, 2, 10));
  SceneObject* box = TargetBox(Vec3(12, 1, -20));
  CarController* car = Car(ParkingTuning());
  Autopilot* pilot = Pilot(car);
  Steps(5);
  pilot->DriveTo(box);
  ASSERT_GE(Until([&] { return pilot->Arrived(); }, 60), 0.0) << "stuck at " << Pos(car).x << ", " << Pos(car).z;
  EXPECT_GE(pilot->Reversals(), 1);
  EXPECT_TRUE(InsideBox(Pos(car), Vec3(12, 0, -20), 2.5f));
}

TEST_F(AutopilotTest, DrivesToAPointAndStopsThere) {
  CarController* car = Car(CityTuning(200));
  Autopilot* pilot = Pilot(car);
  Steps(5);
  pilot->DriveTo(Vec3(-30, 0, 40));
  ASSERT_GE(Until([&] { return pilot->Arrived(); }, 30), 0.0);
  Vec3 d = Pos(car) - Vec3(-30, 0, 40);
  d.y = 0;
  EXPECT_LE(Magnitude(d), pilot->pointRadius);
  EXPECT_EQ(pilot->State(), AutopilotState::Arrived);
}

// A route: through its first point at the leg's speed, a stop at the second held until the hold
// lets go, a bend to the side, and the stop at the last point.
TEST_F(AutopilotTest, FollowsARouteThroughItsPointsAndWaitsAtAHold) {
  CarController* car = Car(CityTuning(200));
  Autopilot* pilot = Pilot(car);
  Steps(5);
  bool letGo = false;
  std::vector<RouteLeg> legs(4);
  legs[0].point = Vec3(0, 0, 40), legs[0].kmh = 40;
  legs[1].point = Vec3(0, 0, 80), legs[1].kmh = 40, legs[1].holdUntil = [&] { return letGo; };
  legs[2].point = Vec3(6, 0, 110), legs[2].kmh = 30;
  legs[3].point = Vec3(6, 0, 140), legs[3].kmh = 30;
  pilot->FollowRoute(legs);
  EXPECT_TRUE(pilot->OnRoute());
  // Through the first point without slowing much.
  ASSERT_GE(Until([&] { return Pos(car).z >= 41.0f; }, 20), 0.0);
  EXPECT_GT(car->SpeedKmh(), 30.0f);
  EXPECT_EQ(pilot->RouteLegIndex(), 1);
  ASSERT_GE(Until([&] { return pilot->Holding(); }, 20), 0.0);
  Seconds(3);
  EXPECT_LT(car->SpeedKmh(), 1.0f) << "held";
  EXPECT_NEAR(Pos(car).z, 80.0f, 1.5f);
  EXPECT_NEAR(Pos(car).x, 0.0f, 0.5f) << "kept to the line";
  letGo = true;
  ASSERT_GE(Until([&] { return pilot->Arrived(); }, 30), 0.0);
  EXPECT_NEAR(Pos(car).z, 140.0f, 1.5f);
  EXPECT_NEAR(Pos(car).x, 6.0f, 0.5f);
  EXPECT_EQ(pilot->RouteLegIndex(), 4);
}

TEST_F(AutopilotTest, StartingInsideIsArrivingAtOnce) {
  CarController* car = Car(ParkingTuning());
  SceneObject* box = TargetBox(Vec3(0, 1, 0));
  Autopilot* pilot = Pilot(car);
  Steps(2);
  pilot->DriveTo(box);
  Seconds(0.5);
  EXPECT_TRUE(pilot->Arrived());
  EXPECT_LT(Distance(Pos(car), Vec3(0)), 0.05f);
}

}  // namespace
}  // namespace engine::vehicletest
