// What the player does becomes the car's inputs: the on-screen controls of each scheme, the
// keyboard, and the cases where the player's controls must keep out.
#include "VehicleTestUtil.h"

#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Toast.h"
#include "platform/ui/UIRect.h"
#include "platform/vehicle/ExhaustEffect.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleSceneManager.h"

namespace engine::vehicletest {
namespace {

class ControlsTest : public VehicleTest {
 protected:
  ControlsTest() {
    Ground();
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject("PlayerCar");
    o->SetTag("Player");
    car = BuildSimpleCar(*o, CarBody{}, ParkingTuning());
    o->Add<CarUserControl>();
    SceneObject* canvas = e.CreateObject("Canvas");
    canvas->Add<Canvas>();
    canvas->Add<UIRect>()->Stretch();
    controls = BuildMobileControls(canvas);
    cam = BuildVehicleCamera();
  }
  Input& In() { return e.GetService<Input>(); }
  // The centre of a control on the screen, in pixels (the canvas is at its reference size).
  Vec2 At(const Ref<SceneObject>& control) { return control->Get<UIRect>()->WorldRect().Center(); }

  CarController* car = nullptr;
  MobileControls* controls = nullptr;
  VehicleCamera* cam = nullptr;
};

TEST_F(ControlsTest, TheSchemeIsOneSettingForTheRun) {
  EXPECT_EQ(GetMobileControlScheme(), MobileControlScheme::TouchButtons);
  SetMobileControlScheme(MobileControlScheme::Tilt);
  EXPECT_EQ(GetMobileControlScheme(), MobileControlScheme::Tilt);
  EXPECT_EQ(e.GetService<MobileControlSettings>().scheme, MobileControlScheme::Tilt);
}

TEST_F(ControlsTest, TouchButtonsCanBeHeldTogether) {
  Steps(1);
  EXPECT_TRUE(controls->leftButton->ActiveSelf());
  EXPECT_FALSE(controls->steeringWheel->ActiveSelf());
  In().BeginTouch(1, At(controls->throttleButton));
  In().BeginTouch(2, At(controls->rightButton));
  Seconds(0.5);
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
  EXPECT_GT(car->SteerInput(), 0.9f);
  In().EndTouch(2);
  In().BeginTouch(3, At(controls->leftButton));
  Seconds(0.5);
  EXPECT_LT(car->SteerInput(), -0.9f);
  EXPECT_GT(car->ForwardSpeed(), 1.0f);
}

TEST_F(ControlsTest, TheBrakeButtonBrakesWhileRollingAndReversesFromAStop) {
  In().BeginTouch(1, At(controls->throttleButton));
  Seconds(2);
  In().EndTouch(1);
  In().BeginTouch(2, At(controls->brakeButton));
  Steps(2);
  EXPECT_EQ(car->BrakeInput(), 1.0f);
  EXPECT_EQ(car->ThrottleInput(), 0.0f);
  Until([&] { return car->ForwardSpeed() < 0.5f; }, 5);
  Seconds(1);
  EXPECT_EQ(car->ThrottleInput(), -1.0f);
  EXPECT_LT(car->ForwardSpeed(), -0.5f);
}

TEST_F(ControlsTest, TheSteeringWheelTurnsWithTheFingerTimesTheMultiplier) {
  SetMobileControlScheme(MobileControlScheme::SteeringWheel);
  Steps(1);
  EXPECT_FALSE(controls->leftButton->ActiveSelf());
  EXPECT_TRUE(controls->steeringWheel->ActiveSelf());
  const Vec2 centre = At(controls->steeringWheel);
  In().BeginTouch(1, centre + Vec2(0.0f, 150.0f));  // the top of the wheel
  Steps(1);
  In().MoveTouch(1, centre + Vec2(150.0f, 0.0f));  // a quarter turn to the right
  Steps(2);
  EXPECT_NEAR(controls->SteeringWheelAngle(), 90.0f, 0.5f);
  // The parking tuning's multiplier is 2: a quarter turn of a 200-degree wheel is 0.9 of the lock.
  EXPECT_NEAR(car->SteerInput(), 90.0f / 200.0f * 2.0f, 0.01f);
  In().EndTouch(1);
  Seconds(0.5);
  EXPECT_EQ(controls->SteeringWheelAngle(), 0.0f);
  EXPECT_EQ(car->SteerInput(), 0.0f);
}

TEST_F(ControlsTest, ASecondFingerOnTheWheelDoesNotTakeItFromTheFirst) {
  SetMobileControlScheme(MobileControlScheme::SteeringWheel);
  Steps(1);
  const Vec2 centre = At(controls->steeringWheel);
  In().BeginTouch(1, centre + Vec2(0.0f, 150.0f));
  In().BeginTouch(2, At(controls->throttleButton));  // the other thumb on the gas
  Steps(1);
  In().MoveTouch(1, centre + Vec2(150.0f, 0.0f));
  Steps(1);
  ASSERT_NEAR(controls->SteeringWheelAngle(), 90.0f, 0.5f);
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
  // A third finger lands on the wheel and drags the other way: the wheel stays with the first.
  In().BeginTouch(3, centre + Vec2(-150.0f, 0.0f));
  Steps(1);
  In().MoveTouch(3, centre + Vec2(0.0f, -150.0f));
  Steps(2);
  EXPECT_NEAR(controls->SteeringWheelAngle(), 90.0f, 0.5f);
  // Once the first lets go the wheel springs back, though the third is still on it.
  In().EndTouch(1);
  Steps(1);
  const float returning = controls->SteeringWheelAngle();
  EXPECT_LT(returning, 90.0f);
  EXPECT_GT(returning, 0.0f);
  Seconds(0.5);
  EXPECT_EQ(controls->SteeringWheelAngle(), 0.0f);
  EXPECT_EQ(car->SteerInput(), 0.0f);
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
}

TEST_F(ControlsTest, TiltSteersFromTheCalibratedLevelPastADeadZone) {
  SetMobileControlScheme(MobileControlScheme::Tilt);
  In().SetAccelerometer(true);
  Steps(2);  // no reading yet: nothing to calibrate on, no steering
  EXPECT_EQ(car->SteerInput(), 0.0f);
  EXPECT_FALSE(controls->leftButton->ActiveSelf());
  EXPECT_FALSE(controls->steeringWheel->ActiveSelf());
  EXPECT_FALSE(controls->TiltFallback());
  // The first reading is how the player holds the phone: that is level.
  In().SetAcceleration({0.1f, -0.99f, 0.0f});
  Steps(1);
  EXPECT_FLOAT_EQ(controls->TiltNeutral(), 0.1f);
  EXPECT_EQ(car->SteerInput(), 0.0f);
  const float dz = controls->tiltDeadZone, k = controls->tiltSensitivity;
  const struct {
    float x, steer;
  } cases[] = {
      {0.1f + 0.04f, 0.0f},             // inside the dead zone
      {0.1f - 0.05f, 0.0f},
      {0.1f + 0.3f, (0.3f - dz) * k},  // right side dipped: right
      {0.1f - 0.3f, -(0.3f - dz) * k},
      {1.0f, 1.0f},                    // past full lock
      {-1.0f, -1.0f},
  };
  for (const auto& c : cases) {
    In().SetAcceleration({c.x, -0.95f, 0.0f});
    Steps(1);
    EXPECT_NEAR(car->SteerInput(), c.steer, 1e-4f) << "x " << c.x;
  }
  // Calibrating while tilted far takes no more than the limit as level.
  In().SetAcceleration({0.8f, -0.6f, 0.0f});
  controls->CalibrateTilt();
  Steps(1);
  EXPECT_FLOAT_EQ(controls->TiltNeutral(), controls->tiltNeutralLimit);
  EXPECT_NEAR(car->SteerInput(), (0.8f - controls->tiltNeutralLimit - dz) * k, 1e-4f);
}

TEST_F(ControlsTest, TiltWithNoSensorLeavesTheArrowsAndSaysSoOnce) {
  auto& toast = e.GetService<Toast>();
  const size_t mark = toast.Mark();
  SetMobileControlScheme(MobileControlScheme::Tilt);
  In().SetAcceleration({0.5f, -0.8f, 0.0f});  // no accelerometer: a stray value steers nothing
  Steps(1);
  EXPECT_TRUE(controls->TiltFallback());
  EXPECT_TRUE(controls->leftButton->ActiveSelf());
  EXPECT_TRUE(controls->rightButton->ActiveSelf());
  EXPECT_EQ(toast.ShownSince(mark), std::vector<std::string>{MobileControls::kNoTiltSensorNotice});
  EXPECT_EQ(car->SteerInput(), 0.0f);
  In().BeginTouch(1, At(controls->rightButton));
  In().BeginTouch(2, At(controls->throttleButton));
  Seconds(0.5);
  EXPECT_GT(car->SteerInput(), 0.9f);
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
  In().EndTouch(1);
  In().EndTouch(2);
  // The controls coming back (a resumed game, the next mission) do not say it again...
  controls->Owner()->SetActive(false);
  Steps(1);
  controls->Owner()->SetActive(true);
  Steps(1);
  EXPECT_EQ(toast.ShownSince(mark).size(), 1u);
  // ...choosing tilt again does.
  SetMobileControlScheme(MobileControlScheme::TouchButtons);
  SetMobileControlScheme(MobileControlScheme::Tilt);
  Steps(1);
  EXPECT_EQ(toast.ShownSince(mark).size(), 2u);
  // A sensor that turns up takes over from the arrows.
  In().SetAccelerometer(true);
  Steps(1);
  EXPECT_FALSE(controls->TiltFallback());
  EXPECT_FALSE(controls->leftButton->ActiveSelf());
}

TEST_F(ControlsTest, KeyboardDrivesAndChangesTheView) {
  In().PressKey(Key::W);
  In().PressKey(Key::D);
  Seconds(1);
  EXPECT_EQ(car->ThrottleInput(), 1.0f);
  EXPECT_GT(car->SteerInput(), 0.5f);
  In().ReleaseKey(Key::W);
  In().ReleaseKey(Key::D);
  In().PressKey(Key::Space);
  In().PressKey(Key::LeftShift);
  Steps(1);
  EXPECT_TRUE(car->HandbrakeInput());
  EXPECT_EQ(car->BoostInput(), 1.0f);
  In().ReleaseAll();
  In().PressKey(Key::C);
  Steps(1);
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Hood);
  In().ReleaseKey(Key::C);
  Steps(1);
  In().BeginTouch(4, At(controls->changeCameraButton));
  Steps(1);
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
}

TEST_F(ControlsTest, ThePlayerKeepsOutWhileAScriptDrivesAndInTheGarage) {
  car->externallyDriven = true;
  car->SetThrottle(0.5f);
  In().PressKey(Key::S);
  Steps(3);
  EXPECT_EQ(car->ThrottleInput(), 0.5f);
  car->externallyDriven = false;
  bool garage = true;
  VehicleSceneManager::Get().links.menuControllerPresent = [&] { return garage; };
  Steps(3);
  EXPECT_EQ(car->ThrottleInput(), 0.5f);
  garage = false;
  Steps(2);
  EXPECT_EQ(car->ThrottleInput(), -1.0f);
}

// --- exhaust ---------------------------------------------------------------------------------------

TEST_F(ControlsTest, TheExhaustEnabledLastIsThePackagesAndItsSmokeFollowsTheEngine) {
  ExhaustEffect *first, *second;
  ParticleSystem* smoke;
  {
    Engine::BuildScope build(e);
    SceneObject* pipe = e.CreateObject("Exhaust", car->Owner());
    first = pipe->Add<ExhaustEffect>();
    smoke = pipe->Add<ParticleSystem>();
    first->smoke = smoke;
  }
  EXPECT_EQ(ExhaustEffect::instance.Get(), first);
  EXPECT_EQ(first->Car(), car);
  {
    Engine::BuildScope build(e);
    second = e.CreateObject("Showroom")->Add<ExhaustEffect>();
  }
  EXPECT_EQ(ExhaustEffect::instance.Get(), second);
  EXPECT_FALSE(second->flamePreview);
  Steps(2);
  const float idle = smoke->emissionRate;
  car->externallyDriven = true;
  car->SetThrottle(1.0f);
  Seconds(2);
  EXPECT_GT(smoke->emissionRate, idle * 2.0f);
  car->StopEngine();
  Steps(2);
  EXPECT_FALSE(smoke->IsEmitting());
}

}  // namespace
}  // namespace engine::vehicletest
