// The car controller: tuning, the numbers a player feels (top speed, stopping distance, steering
// under braking), standstill, wheels and repeatability.
#include "VehicleTestUtil.h"

#include "platform/physics/MeshCollider.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/VehicleDashboard.h"

#include <gmock/gmock.h>

#include <cstring>

namespace engine::vehicletest {
namespace {

using ::testing::HasSubstr;

// --- tuning ----------------------------------------------------------------------------------------

struct BadSetupCase {
  const char* name;
  // Breaks one field of a default setup. A plain function pointer is enough because the lambdas in
  // the table capture nothing.
  void (*spoil)(CarSetup&);
  // A part of the expected message, so the wording around it may change without breaking the case.
  const char* message;
};

class SetupValidation : public ::testing::TestWithParam<BadSetupCase> {};

TEST_P(SetupValidation, ReplacesTheBadFieldByItsDefaultAndSaysSo) {
  CarSetup s;
  GetParam().spoil(s);
  std::vector<std::string> replaced;
  CarSetup v = s.Validated(&replaced);
  // One message means that only the spoiled field was replaced. It is an assertion because the
  // next line reads the first element.
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_THAT(replaced[0], HasSubstr(GetParam().message));
  // The result passes again untouched.
  std::vector<std::string> again;
  v.Validated(&again);
  EXPECT_TRUE(again.empty());
}

// Each row spoils a single field and relies on the defaults of the others. A max rpm of 500, for
// instance, is bad only because the default idle speed lies above it, so a change to the defaults
// can turn a row valid or make it report something else.
INSTANTIATE_TEST_SUITE_P(
    Fields, SetupValidation,
    ::testing::Values(BadSetupCase{"NegativeMass", [](CarSetup& s) { s.mass = -1; }, "mass"},
                      BadSetupCase{"NanTorque", [](CarSetup& s) { s.engineTorque = std::nanf(""); }, "engine torque"},
                      BadSetupCase{"MaxRpmBelowIdle", [](CarSetup& s) { s.maxRpm = 500; }, "max rpm"},
                      BadSetupCase{"PeakOutsideRange", [](CarSetup& s) { s.engineTorqueRpm = 9000; }, "torque peak"},
                      BadSetupCase{"RisingGears", [](CarSetup& s) { s.gearRatios = {2.0f, 3.0f}; }, "gear ratios"},
                      BadSetupCase{"ZeroTopSpeed", [](CarSetup& s) { s.topSpeedKmh = 0; }, "top speed"},
                      BadSetupCase{"NegativeDownForce", [](CarSetup& s) { s.downForce = -5; }, "down force"},
                      BadSetupCase{"SlideAboveGrip", [](CarSetup& s) { s.slideGrip = 2; }, "slide grip"},
                      BadSetupCase{"HighSpeedLockAboveLock", [](CarSetup& s) { s.highSpeedSteerAngle = 50; }, "high-speed steer"},
                      BadSetupCase{"ZeroMultiplier", [](CarSetup& s) { s.steeringWheelMultiplier = 0; }, "steering-wheel"},
                      BadSetupCase{"UnknownDrivenWheels", [](CarSetup& s) { s.drivenWheels = static_cast<DrivenWheels>(7); }, "driven wheels"}),
    CaseName{});

TEST(CarSetupTest, DefaultsAndEmptyGearboxAreValid) {
  std::vector<std::string> replaced;
  CarSetup single;
  single.gearRatios.clear();
  // A setup without any gear ratios is accepted as it is, unlike one whose ratios rise.
  single.Validated(&replaced);
  CarSetup{}.Validated(&replaced);
  EXPECT_TRUE(replaced.empty());
}

TEST_F(VehicleTest, TuningTakesEffectFromTheNextPhysicsStep) {
  Ground();
  CarController* car = Car(CarSetup{});
  // Lets the first setup become the active one, so that the old values seen after ApplySetup are
  // known to come from it.
  Steps(2);
  CarSetup parking = ParkingTuning();
  car->ApplySetup(parking);
  EXPECT_EQ(car->TopSpeed(), 40.0f);                        // what gauges read at once
  EXPECT_EQ(car->ActiveSetup().topSpeedKmh, CarSetup{}.topSpeedKmh);  // what the physics uses still
  Steps(1);
  EXPECT_EQ(car->ActiveSetup().topSpeedKmh, 40.0f);
  EXPECT_TRUE(car->ActiveSetup().antiLockBrakes);
  EXPECT_EQ(car->Body()->Mass(), parking.mass);
}

TEST_F(VehicleTest, ABadSetupIsLoggedAndDrivesWithDefaults) {
  Ground();
  CarController* car = Car(CarSetup{});
  CarSetup s;
  s.brakeTorque = -1;
  car->ApplySetup(s);
  EXPECT_TRUE(log::Contains("brake torque must be 0 or more"));
  // The replacement already shows in Setup() without a physics step; only ActiveSetup() waits for
  // one.
  EXPECT_EQ(car->Setup().brakeTorque, CarSetup{}.brakeTorque);
}

// --- standing -----------------------------------------------------------------------------------

TEST_F(VehicleTest, RestsOnItsWheelsAndHoldsStillOnFlatGroundAndSlopes) {
  Ground();
  {
    Engine::BuildScope build(e);
    SceneObject* slope = e.CreateObject("Slope");
    // The plane is tilted by 10 degrees and placed 300 m to the side, so that the two cars stay
    // clear of each other.
    slope->GetTransform().SetPose(Vec3(300, 0, 0), FromEuler({-10, 0, 0}));
    slope->Add<MeshCollider>(std::vector<Vec3>{{-40, 0, -40}, {-40, 0, 40}, {40, 0, 40}, {40, 0, -40}},
                             std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  }
  CarController* flat = Car(ParkingTuning(), Vec3(0.0f, 0.05f, 0.0f), 0.0f, "Flat");
  // Ten degrees are about 0.18 m of height per metre along the car. The car is set down level, so
  // it starts higher than the one on the flat to keep its uphill wheels out of the plane.
  CarController* hill = Car(ParkingTuning(), Vec3(300.0f, 0.3f, 0.0f), 0.0f, "Hill");
  Seconds(2);
  EXPECT_EQ(flat->GroundedWheels(), 4);
  EXPECT_EQ(hill->GroundedWheels(), 4);
  EXPECT_NEAR(Pos(flat).y, 0.0f, 0.03f);  // wheel centres at their radius
  // The positions are taken only after two seconds of settling, so the limits below measure creep
  // and not the first sinking into the springs.
  Vec3 flatAt = Pos(flat), hillAt = Pos(hill);
  Seconds(5);
  EXPECT_LT(Distance(flatAt, Pos(flat)), 0.005f);
  EXPECT_LT(Distance(hillAt, Pos(hill)), 0.02f);
  EXPECT_NEAR(flat->EngineRpm(), flat->ActiveSetup().idleRpm, 1.0f);
}

TEST_F(VehicleTest, HeldBrakeKeepsTheCarStillAgainstThrottle) {
  Ground();
  CarController* car = Car(CityTuning(200));
  Seconds(1);
  // The fields are throttle, brake, steer, handbrake and boost, in that order. Here 0.3 of
  // throttle works against the full brake.
  car->SetInputs({0.3f, 1.0f, 0.0f, false, 0.0f});
  Seconds(3);
  EXPECT_LT(car->SpeedKmh(), 1.0f);
}

// --- the numbers a player feels -------------------------------------------------------------------

TEST_F(VehicleTest, ParkingTuningTopsOutAtFortyOnTheDashboard) {
  Ground();
  CarController* car = Car(ParkingTuning());
  {
    Engine::BuildScope build(e);
    auto* dash = e.CreateObject("Dashboard")->Add<VehicleDashboard>();
    dash->car = car;
    dash->speedLabel = e.CreateObject("SpeedLabel")->Add<Text>();
  }
  Seconds(0.5);
  car->SetThrottle(1.0f);
  int highest = 0, atForty = 0;
  // The label is read after each single step, so even a brief flicker to 41 would show up in the
  // highest value.
  for (int i = 0; i < 1000; ++i) {
    Steps(1);
    highest = std::max(highest, DashboardSpeed());
    if (DashboardSpeed() == 40) ++atForty;
  }
  EXPECT_LE(highest, 41);
  EXPECT_EQ(highest, 40);
  // Touching 40 once is not enough: more than half of the 1000 readings must show it.
  EXPECT_GT(atForty, 500);  // it gets there and stays
}

TEST_F(VehicleTest, BoostPullsHarderAndPastTheTopSpeed) {
  Ground();
  CarController* plain = Car(ParkingTuning(), Vec3(0, 0.05f, 0), 0, "Plain");
  CarController* boosted = Car(ParkingTuning(), Vec3(20, 0.05f, 0), 0, "Boosted");
  Seconds(0.5);
  plain->SetThrottle(1.0f);
  // Both cars get full throttle, so boost is the only difference between them.
  boosted->SetInputs({1.0f, 0.0f, 0.0f, false, 1.0f});
  Seconds(1.5);
  EXPECT_GT(boosted->SpeedKmh(), plain->SpeedKmh() + 3.0f);
  Seconds(8);
  EXPECT_LT(plain->SpeedKmh(), 40.5f);
  // Boost scales the speed limit as well as the pull, so the expected speed is the 40 km/h of the
  // tuning times the factor. The plain car must still stop at its own limit.
  EXPECT_NEAR(boosted->SpeedKmh(), 40.0f * plain->ActiveSetup().boostTopSpeedFactor, 1.0f);
}

class CityTopSpeed : public VehicleTest, public ::testing::WithParamInterface<float> {};

TEST_P(CityTopSpeed, ReachesTheRecordsTopSpeedWithinAFewKmh) {
  const float top = GetParam();
  Ground();
  CarController* car = Car(CityTuning(top));
  Seconds(0.5);
  car->SetThrottle(1.0f);
  float highest = 0.0f;
  // The peak is tracked over all 2250 steps, because an overshoot that settles again would be
  // missed by the last reading. For a top speed of 220 the car must end above 217 and never reach
  // 221.
  for (int i = 0; i < 50 * 45; ++i) {
    Steps(1);
    highest = std::max(highest, car->SpeedKmh());
  }
  EXPECT_GT(car->SpeedKmh(), top - 3.0f);
  EXPECT_LT(highest, top + 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Records, CityTopSpeed, ::testing::Values(160.0f, 220.0f, 298.0f));

struct BrakeCase {
  const char* name;
  bool antiLock;
  DrivenWheels driven;
};

class BrakingFromHundred : public VehicleTest, public ::testing::WithParamInterface<BrakeCase> {};

TEST_P(BrakingFromHundred, StopsWithinSixtyMetresAndStaysStopped) {
  Ground();
  CarSetup s = CityTuning(200);
  s.antiLockBrakes = GetParam().antiLock;
  s.drivenWheels = GetParam().driven;
  CarController* car = Car(s);
  Seconds(0.5);
  car->SetThrottle(1.0f);
  // Ends the test if 100 km/h is not reached in time, since the stopping distance would then mean
  // nothing.
  ASSERT_GE(Until([&] { return car->SpeedKmh() >= 100.0f; }, 30), 0.0);
  car->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
  const Vec3 from = Pos(car);
  ASSERT_GE(Until([&] { return car->SpeedKmh() < 0.2f; }, 10), 0.0);
  // 100 km/h is 27.8 m/s, so 60 m asks for a mean deceleration of at least 6.4 m/s², and the lower
  // bound of 20 m allows at most 19.3 m/s².
  EXPECT_LT(Distance(from, Pos(car)), 60.0f);
  EXPECT_GT(Distance(from, Pos(car)), 20.0f);  // brakes, not a wall
  car->SetBrake(0.0f);  // released without throttle: the car holds still by itself
  const Vec3 stopped = Pos(car);
  Seconds(2);
  // Tighter than a mere speed check: a car that creeps slowly after the brake is released would
  // pass a speed limit but fail this one.
  EXPECT_LT(Distance(stopped, Pos(car)), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Aids, BrakingFromHundred,
                         ::testing::Values(BrakeCase{"Locking", false, DrivenWheels::All},
                                           BrakeCase{"AntiLock", true, DrivenWheels::All},
                                           BrakeCase{"AntiLockFront", true, DrivenWheels::Front}),
                         CaseName{});

// Full brake with the wheel turned from 80 km/h: locked wheels slide straight on, anti-lock
// brakes let the car turn.
TEST_F(VehicleTest, AntiLockBrakesKeepTheCarSteerable) {
  Ground();
  // Returns how many degrees the car turned between the start of braking and standstill. Both cars
  // live in the same engine, and the first one is still standing there during the second run,
  // hence the separate x positions.
  auto turnWhileBraking = [&](bool antiLock, float x) {
    CarSetup s = CityTuning(200);
    s.antiLockBrakes = antiLock;
    CarController* car = Car(s, Vec3(x, 0.05f, 0.0f), 0.0f, antiLock ? "WithAbs" : "WithoutAbs");
    Seconds(0.5);
    car->SetThrottle(1.0f);
    Until([&] { return car->SpeedKmh() >= 80.0f; }, 30);
    const float before = Heading(car);
    // Brake and steering are given in one call, so the turn starts under full braking and not
    // before it.
    car->SetInputs({0.0f, 1.0f, 1.0f, false, 0.0f});
    Until([&] { return car->SpeedKmh() < 0.5f; }, 10);
    // DeltaAngle takes the short way round, so a heading that crosses north, say from 350 to 10,
    // counts as 20 degrees and not as 340.
    return std::fabs(DeltaAngle(before, Heading(car)));
  };
  EXPECT_LT(turnWhileBraking(false, 0.0f), 5.0f);
  EXPECT_GT(turnWhileBraking(true, 200.0f), 30.0f);
}

TEST_F(VehicleTest, SteeringNarrowsWithSpeed) {
  Ground();
  CarController* car = Car(CityTuning(200));
  car->SetSteer(1.0f);
  Seconds(1);
  // The angle at standstill is the reference for the one at speed. It is read after a second of
  // steering and must be the full lock of the setup.
  const float slow = car->FrontSteerAngle();
  EXPECT_NEAR(slow, car->ActiveSetup().steerAngle, 0.5f);
  // Steering goes back to zero for the run-up, so the car accelerates in a straight line.
  car->SetSteer(0.0f);
  car->SetThrottle(1.0f);
  Until([&] { return car->SpeedKmh() >= 150.0f; }, 30);
  car->SetSteer(1.0f);
  Seconds(0.5);
  EXPECT_LT(car->FrontSteerAngle(), slow * 0.4f);
  EXPECT_EQ(car->WheelAt(0)->SteerAngle(), car->FrontSteerAngle());
  EXPECT_EQ(car->RearLeftWheel()->SteerAngle(), 0.0f);
}

TEST_F(VehicleTest, ASpinDiesOutOnceTheDriverLetsGo) {
  Ground();
  // Both runs must pass: stability control may help, but a car without it has to calm down as
  // well.
  for (bool stability : {false, true}) {
    CarSetup s = CityTuning(250);
    s.drivenWheels = DrivenWheels::Rear;
    s.stabilityControl = stability;
    CarController* car = Car(s, Vec3(stability ? 300.0f : 0.0f, 0.05f, 0.0f), 0.0f, stability ? "Esp" : "Plain");
    Seconds(0.5);
    car->SetThrottle(1.0f);
    Until([&] { return car->SpeedKmh() >= 120.0f; }, 30);
    car->SetSteer(1.0f);
    // Full steering together with the handbrake at 120 km/h provokes the slide.
    car->SetHandbrake(true);
    Seconds(1.5);
    // An empty list sets every input to zero, which also releases the handbrake.
    car->SetInputs({});
    Seconds(4);
    // Only the rotation about the world's up axis counts as spin; roll and pitch are left out.
    const float yaw = glm::dot(car->Body()->AngularVelocity(), Vec3(0, 1, 0));
    EXPECT_LT(std::fabs(yaw), 0.1f) << (stability ? "with" : "without") << " stability control";
    // An up vector with y above 0.95 means a tilt of less than about 18 degrees.
    EXPECT_GT(car->GetTransform().Up().y, 0.95f);  // on its wheels
  }
}

TEST_F(VehicleTest, StabilityControlHoldsTheYawDown) {
  Ground();
  // The index is the stability control flag: 0 without, 1 with.
  float peak[2] = {0, 0};
  for (int esp = 0; esp < 2; ++esp) {
    CarSetup s = CityTuning(250);
    s.drivenWheels = DrivenWheels::Rear;
    s.stabilityControl = esp == 1;
    CarController* car = Car(s, Vec3(esp * 300.0f, 0.05f, 0.0f), 0.0f, esp ? "Esp" : "Plain");
    Seconds(0.5);
    car->SetThrottle(1.0f);
    Until([&] { return car->SpeedKmh() >= 120.0f; }, 30);
    car->SetSteer(1.0f);
    for (int i = 0; i < 150; ++i) {
      Steps(1);
      // The absolute value is taken because the strength of the turn matters, not its side. The
      // peak counts, since both cars may well end at a similar rate.
      peak[esp] = std::max(peak[esp], std::fabs(glm::dot(car->Body()->AngularVelocity(), Vec3(0, 1, 0))));
    }
  }
  // The comparison is relative, so other tuning values do not call for new limits: the peak has to
  // drop by more than a fifth.
  EXPECT_LT(peak[1], peak[0] * 0.8f);
}

struct DriveCase {
  const char* name;
  DrivenWheels driven;
  // What is expected without traction control; with it, neither axle may spin.
  bool frontSpins, rearSpins;
};

class DrivenWheelsSpin : public VehicleTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(DrivenWheelsSpin, OnlyDrivenWheelsSpinAndTractionControlStopsIt) {
  Ground();
  for (bool traction : {false, true}) {
    CarSetup s = CityTuning(200);
    s.drivenWheels = GetParam().driven;
    s.tractionControl = traction;
    CarController* car = Car(s, Vec3(traction ? 100.0f : 0.0f, 0.05f, 0.0f), 0.0f, traction ? "Tcs" : "Plain");
    Seconds(0.5);
    car->SetThrottle(1.0f);
    bool front = false, rear = false;
    for (int i = 0; i < 25; ++i) {
      Steps(1);
      // The flags latch, so one spinning step anywhere in the 25 is enough. One wheel stands for
      // each axle, as the car starts straight ahead.
      front = front || car->FrontLeftWheel()->IsSpinning();
      rear = rear || car->RearLeftWheel()->IsSpinning();
    }
    // For the rear layout, for example, this expects false in both runs, while the rear check
    // expects true without traction control and false with it.
    EXPECT_EQ(front, GetParam().frontSpins && !traction) << "traction control " << traction;
    EXPECT_EQ(rear, GetParam().rearSpins && !traction) << "traction control " << traction;
    // The car has to move, otherwise a drive without any power would also count as free of
    // wheelspin.
    EXPECT_GT(car->ForwardSpeed(), 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DrivenWheelsSpin,
                         ::testing::Values(DriveCase{"Front", DrivenWheels::Front, true, false},
                                           DriveCase{"Rear", DrivenWheels::Rear, false, true},
                                           DriveCase{"All", DrivenWheels::All, true, true}),
                         CaseName{});

TEST_F(VehicleTest, HandbrakeLocksTheRearWheelsOnly) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(0.5);
  car->SetThrottle(1.0f);
  // The car must be rolling first: wheels of a standing car would not turn either, and the check
  // for zero rpm would prove nothing.
  Until([&] { return car->SpeedKmh() >= 35.0f; }, 10);
  car->SetInputs({0.0f, 0.0f, 0.0f, true, 0.0f});
  Steps(2);
  EXPECT_TRUE(car->RearLeftWheel()->IsLocked());
  EXPECT_TRUE(car->RearRightWheel()->IsLocked());
  EXPECT_FALSE(car->FrontLeftWheel()->IsLocked());
  // The handbrake alone counts as braking, although the brake input is 0.
  EXPECT_TRUE(car->IsBraking());
  EXPECT_EQ(car->RearLeftWheel()->Rpm(), 0.0f);
}

TEST_F(VehicleTest, ReversesFromAStopUpToItsReverseTopSpeed) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(0.5);
  // There is no separate gear input: negative throttle from a standstill makes the gearbox choose
  // reverse, which is gear -1.
  car->SetThrottle(-1.0f);
  Seconds(6);
  EXPECT_EQ(car->CurrentGear(), -1);
  EXPECT_LT(car->ForwardSpeed(), 0.0f);
  // The direction is checked through the sign of ForwardSpeed above, the size through SpeedKmh
  // here.
  EXPECT_NEAR(car->SpeedKmh(), car->ActiveSetup().reverseTopSpeedKmh, 1.0f);
  // Forward again: the box goes back into first once the car has nearly stopped.
  car->SetThrottle(1.0f);
  // Waiting for a clearly positive speed makes sure that the car has passed through standstill and
  // changed gear before the gear is read.
  Until([&] { return car->ForwardSpeed() > 2.0f; }, 10);
  EXPECT_EQ(car->CurrentGear(), 1);
}

TEST_F(VehicleTest, GearsGoUpWithSpeedAndTheEngineStaysInItsRange) {
  Ground();
  CarController* car = Car(CityTuning(250));
  Seconds(0.5);
  car->SetThrottle(1.0f);
  int lastGear = 1;
  // Both start values are beyond any real engine speed, so the first reading replaces them.
  float lowest = 1e9f, highest = 0.0f;
  for (int i = 0; i < 50 * 20; ++i) {
    Steps(1);
    EXPECT_GE(car->CurrentGear(), lastGear);  // never down under full throttle
    lastGear = car->CurrentGear();
    lowest = std::min(lowest, car->EngineRpm());
    highest = std::max(highest, car->EngineRpm());
  }
  // Forward gears count from 1, so the highest gear has the same number as the length of the ratio
  // list.
  EXPECT_EQ(lastGear, static_cast<int>(car->ActiveSetup().gearRatios.size()));
  EXPECT_GE(lowest, car->ActiveSetup().idleRpm - 1.0f);
  EXPECT_LE(highest, car->ActiveSetup().maxRpm);
}

TEST_F(VehicleTest, AStoppedEngineDrivesNothing) {
  Ground();
  CarController* car = Car(CityTuning(200));
  car->StopEngine();
  Seconds(0.5);
  car->SetThrottle(1.0f);
  Seconds(2);
  EXPECT_LT(car->SpeedKmh(), 0.5f);
  EXPECT_EQ(car->EngineRpm(), 0.0f);
  // The throttle is still held from before, so the car has to pull away without any new input.
  car->StartEngine();
  Seconds(2);
  EXPECT_GT(car->SpeedKmh(), 20.0f);
}

TEST_F(VehicleTest, InputsAreClampedAndNanReadsAsZero) {
  Ground();
  CarController* car = Car(CarSetup{});
  // Throttle 5 and boost 3 are cut to 1 and brake -2 is raised to 0. The values are read back
  // without a step, so the limits apply on setting and not in the physics.
  car->SetInputs({5.0f, -2.0f, std::nanf(""), false, 3.0f});
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
  EXPECT_EQ(car->BrakeInput(), 0.0f);
  EXPECT_EQ(car->SteerInput(), 0.0f);
  EXPECT_EQ(car->BoostInput(), 1.0f);
  // The negative brake became 0 and must not count as braking.
  EXPECT_FALSE(car->IsBraking());
  car->SetBrake(0.5f);
  EXPECT_TRUE(car->IsBraking());
}

TEST_F(VehicleTest, AKinematicCarStandsAndDrivesOnWhenReleased) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(0.5);
  car->SetThrottle(1.0f);
  Seconds(2);
  car->Body()->SetKinematic(true);
  // One step lets the switch take effect before the position is recorded.
  Steps(1);
  const Vec3 at = Pos(car);
  Seconds(2);
  // Exact equality is intended here, unlike the small drift allowed for a standing car elsewhere.
  EXPECT_EQ(Pos(car), at);
  // The wheels report no contact while the body is kinematic, even though the car stands on the
  // ground.
  EXPECT_EQ(car->GroundedWheels(), 0);
  car->Body()->SetKinematic(false);
  // The throttle given before the pause is still set, so the car drives off by itself once it is
  // released.
  Seconds(2);
  EXPECT_GT(car->SpeedKmh(), 20.0f);
}

TEST_F(VehicleTest, TeleportPutsTheCarDownAtRest) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(0.5);
  car->SetThrottle(1.0f);
  Seconds(3);
  // Released before the jump, so that no leftover throttle drives the car away from its new place.
  car->SetThrottle(0.0f);
  car->Teleport(Vec3(500.0f, 0.0f, 500.0f), FromEuler({0.0f, 90.0f, 0.0f}));
  float highest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    // The greatest height over 100 steps is kept, because a car pressed into the ground on arrival
    // would hop up and be down again by the end.
    highest = std::max(highest, Pos(car).y);
  }
  EXPECT_LT(highest, 0.1f);
  EXPECT_LT(Distance(Pos(car), Vec3(500.0f, 0.0f, 500.0f)), 0.05f);
  EXPECT_NEAR(Heading(car), 90.0f, 0.5f);
  EXPECT_LT(car->SpeedKmh(), 0.1f);
}

TEST_F(VehicleTest, LandsOnItsWheelsAfterARampJump) {
  Ground();
  {
    Engine::BuildScope build(e);
    SceneObject* ramp = e.CreateObject("Ramp");
    ramp->GetTransform().SetPose(Vec3(0, 0, 40), FromEuler({-15, 0, 0}));
    // The ramp is 8 m long at 15 degrees, which puts its far edge about 2.07 m above the ground.
    ramp->Add<MeshCollider>(std::vector<Vec3>{{-3, 0, 0}, {-3, 0, 8}, {3, 0, 8}, {3, 0, 0}}, std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
  }
  CarController* car = Car(CityTuning(200));
  Seconds(0.5);
  car->SetThrottle(1.0f);
  Until([&] { return car->SpeedKmh() >= 70.0f; }, 10);
  float highest = 0.0f;
  for (int i = 0; i < 250; ++i) {
    Steps(1);
    highest = std::max(highest, Pos(car).y);
    // Full braking starts only late in the run, so the car ends it slow enough to be found resting
    // on its four wheels.
    if (i == 150) car->SetInputs({0.0f, 1.0f, 0.0f, false, 0.0f});
  }
  EXPECT_GT(highest, 1.0f);  // it flew
  EXPECT_GT(car->GetTransform().Up().y, 0.95f);
  EXPECT_EQ(car->GroundedWheels(), 4);
}

// A kerb taken at town speed and a drop onto flat ground, at the normal step and at the long
// fixed steps of the low quality presets: the squeezed suspension catches the car, it does not
// throw it up. (A stiff stop worked out once per long step threw cars metres into the air.)
struct JoltCase {
  const char* name;
  // Seconds, used both as the fixed step and as the frame time, so that a frame advances the
  // physics by one step.
  double step;
  bool kerb;  // else a drop
};
class Jolts : public VehicleTest, public ::testing::WithParamInterface<JoltCase> {};

TEST_P(Jolts, TheSuspensionCatchesTheCarWithoutThrowingItUp) {
  const JoltCase c = GetParam();
  e.GetTime().SetFixedStep(c.step);
  Ground();
  constexpr float kKerb = 0.15f;
  // The box is centred at half its height, so its top lies exactly 0.15 m above the ground. With a
  // depth of 20 m around z = 40 it reaches from 30 to 50.
  if (c.kerb) Wall("Pavement", Vec3(0.0f, kKerb * 0.5f, 40.0f), Vec3(20.0f, kKerb, 20.0f));  // from z = 30 on
  CarSetup setup = CityTuning(200);
  setup.mass = 1620.0f;
  CarController* car = Car(setup, Vec3(0.0f, c.kerb ? 0.05f : 3.0f, 0.0f));
  RigidBody* body = car->Body();
  auto step = [&] { e.Frame(c.step); };
  if (c.kerb) {
    // Rolled up to the kerb at 32 km/h.
    for (int i = 0; i * c.step < 0.5; ++i) step();
    // Gives the car its 8.9 m/s directly, which spares a run-up longer than the 30 m in front of
    // the kerb.
    body->SetVelocity(Vec3(0.0f, 0.0f, 32.0f / 3.6f));
    while (Pos(car).z < 26.0f) {
      // A simple speed hold: some throttle below 32 km/h, none above. The last value stays set
      // when the loop ends, so the car meets the kerb with it.
      car->SetThrottle(car->SpeedKmh() < 32.0f ? 0.4f : 0.0f);
      step();
    }
  }
  // From the kerb's face, or from the first touch of the ground, on.
  const float floor = c.kerb ? kKerb : 0.0f;
  float fastestUp = 0.0f, highest = -1.0f, lowestUp = 1.0f;
  bool caught = false;
  // Limited by simulated time and not by a step count: three seconds are about 150 steps at 20 ms
  // but only 43 at 70 ms.
  for (int i = 0; i * c.step < 3.0; ++i) {
    step();
    // Stays true once set. The kerb case starts 2 m before the edge, because the position is that
    // of the car and its front wheels arrive earlier.
    caught = caught || (c.kerb ? Pos(car).z > 30.0f - 2.0f : car->GroundedWheels() > 0);
    if (!caught) continue;
    fastestUp = std::max(fastestUp, body->Velocity().y);
    lowestUp = std::min(lowestUp, car->GetTransform().Up().y);
    // Height is measured from the kerb's top only past z = 33, when the rear wheels are up as
    // well; before that the car is still climbing.
    if (!c.kerb || Pos(car).z > 33.0f) highest = std::max(highest, Pos(car).y - floor);
  }
  EXPECT_LT(fastestUp, 2.5f) << "m/s upwards";
  EXPECT_LT(highest, 0.15f) << "m above its ground";
  EXPECT_GT(lowestUp, 0.95f);
  EXPECT_EQ(car->GroundedWheels(), 4);
  if (c.kerb) {
    EXPECT_GT(Pos(car).z, 40.0f) << "rolled on over the kerb";
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Jolts,
                         ::testing::Values(JoltCase{"KerbAt20ms", 0.02, true}, JoltCase{"KerbAt70ms", 0.07, true},
                                           JoltCase{"DropAt20ms", 0.02, false}, JoltCase{"DropAt70ms", 0.07, false}),
                         CaseName());

// --- wheels -----------------------------------------------------------------------------------

TEST_F(VehicleTest, WheelsComeInAFixedOrderAndByName) {
  Ground();
  CarController* car = Car(CarSetup{});
  ASSERT_EQ(car->WheelCount(), 4u);
  const WheelPosition order[] = {WheelPosition::FrontLeft, WheelPosition::FrontRight, WheelPosition::RearLeft,
                                 WheelPosition::RearRight};
  // Code that goes through the wheels by index relies on this order, and the lookup by position
  // must give the very same objects.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(car->WheelAt(i)->position, order[i]);
    EXPECT_EQ(car->Wheel(order[i]), car->WheelAt(i));
    ASSERT_NE(car->WheelAt(i)->model.Get(), nullptr);
  }
  // An index past the last wheel gives null, so callers can test for it.
  EXPECT_EQ(car->WheelAt(4), nullptr);
  // The car's right side is positive x in its own space, which catches left and right being
  // swapped.
  EXPECT_GT(car->FrontRightWheel()->model->GetTransform().LocalPosition().x, 0.0f);
}

TEST_F(VehicleTest, WheelModelsSitAtTheWheelCentresAndTurnWithTheRoad) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(1);
  CarWheel* w = car->FrontLeftWheel();
  const Vec3 centre = w->model->GetTransform().Position();
  // The ground is at y = 0, so the height of a wheel's centre equals its radius, apart from a
  // little spring travel.
  EXPECT_NEAR(centre.y, w->Radius(), 0.03f);
  const float spin = w->SpinAngle();
  car->SetThrottle(1.0f);
  Seconds(1);
  EXPECT_NE(w->SpinAngle(), spin);
  EXPECT_GT(w->Rpm(), 0.0f);
  EXPECT_GT(w->Load(), 1000.0f);
}

TEST_F(VehicleTest, ABiggerWheelRadiusLiftsTheCarAndABadOneIsIgnored) {
  Ground();
  CarController* car = Car(ParkingTuning());
  Seconds(1);
  const float before = Pos(car).y;
  // All four wheels change together, so the car rises evenly and does not tilt.
  for (size_t i = 0; i < car->WheelCount(); ++i) car->WheelAt(i)->SetRadius(0.44f);
  Seconds(1);
  // A rise of 0.1 m to a radius of 0.44 fits wheels that started at about 0.34.
  EXPECT_NEAR(Pos(car).y - before, 0.1f, 0.02f);
  car->FrontLeftWheel()->SetRadius(-1.0f);
  EXPECT_EQ(car->FrontLeftWheel()->Radius(), 0.44f);
  EXPECT_TRUE(log::Contains("a wheel radius must be above 0 m"));
}

TEST_F(VehicleTest, CollisionsWearTheCarOnlyWithTheDamageModelOn) {
  Ground();
  Wall("WallA", Vec3(0, 1.5f, 25), Vec3(10, 3, 1));
  Wall("WallB", Vec3(100, 1.5f, 25), Vec3(10, 3, 1));
  CarSetup off = CityTuning(200), on = CityTuning(200);
  on.damageModel = true;
  // The cars drive 100 m apart, each into its own wall of the same size, so the damage flag is the
  // only difference in setup.
  CarController* a = Car(off, Vec3(0, 0.05f, 0), 0, "Undamageable");
  CarController* b = Car(on, Vec3(100, 0.05f, 0), 0, "Damageable");
  Seconds(0.5);
  a->SetThrottle(1.0f);
  b->SetThrottle(1.0f);
  Seconds(3);
  EXPECT_EQ(a->Damage(), 0.0f);
  EXPECT_GT(b->Damage(), 0.0f);
  b->Repair();
  EXPECT_EQ(b->Damage(), 0.0f);
}

// --- repeatability --------------------------------------------------------------------------------

// A drive with throttle, turns, a handbrake slide and braking, in a fresh engine each time.
Vec3 ScriptedDrive() {
  // Declared before the engine and so destroyed after it, which keeps messages from the engine's
  // shutdown captured too.
  const testsupport::LogCapture quiet;
  Engine e;
  {
    Engine::BuildScope build(e);
    SceneObject* g = e.CreateObject("Ground");
    g->Add<MeshCollider>(std::vector<Vec3>{{-900, 0, -900}, {-900, 0, 900}, {900, 0, 900}, {900, 0, -900}},
                         std::vector<uint32_t>{0, 1, 2, 0, 2, 3});
    SceneObject* wall = e.CreateObject("Wall");
    wall->GetTransform().SetPosition(Vec3(20, 1, 60));
    wall->Add<BoxCollider>(Vec3(30, 2, 1));
  }
  CarController* car;
  {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject("PlayerCar");
    car = BuildSimpleCar(*o, CarBody{}, CityTuning(220));
  }
  // The columns are throttle, brake, steer, handbrake and boost. Steering goes both ways and boost
  // and handbrake each get a turn, so that many parts of the car take part in the comparison.
  const CarInputs plan[] = {{1, 0, 0, false, 0},   {1, 0, 0.4f, false, 1}, {0.6f, 0, -1, false, 0},
                            {0.8f, 0, 1, true, 0}, {0, 1, 0.2f, false, 0}, {1, 0, 0, false, 0}};
  for (const CarInputs& in : plan) {
    car->SetInputs(in);
    // Each row is held for 90 frames, or 1.5 s, which makes 9 s for the six rows.
    for (int i = 0; i < 90; ++i) e.Frame(1.0 / 60.0);
  }
  // Returned by value, as the car and its engine end with this function.
  return car->GetTransform().Position();
}

TEST(CarRepeatability, TheSameDriveEndsAtTheSamePositionToTheLastBit) {
  const Vec3 first = ScriptedDrive();
  const Vec3 second = ScriptedDrive();
  // Compares the bytes, without a tolerance: a difference in the last bit after 540 frames already
  // shows that something in the simulation depends on more than its input.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(Vec3)), 0)
      << first.x << " " << first.y << " " << first.z << " vs " << second.x << " " << second.y << " " << second.z;
  // Two cars that never moved would match as well, so the drive must have covered some distance.
  EXPECT_GT(Magnitude(first), 20.0f);  // it went somewhere
}

}  // namespace
}  // namespace engine::vehicletest
