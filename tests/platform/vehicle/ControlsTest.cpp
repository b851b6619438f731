// What the player does becomes the car's inputs: the on-screen controls of each scheme, the
// keyboard, and the cases where the player's controls must keep out.
#include "VehicleTestUtil.h"

#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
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

TEST_F(ControlsTest, TiltSteersPastASmallDeadZone) {
  SetMobileControlScheme(MobileControlScheme::Tilt);
  In().SetAcceleration({0.3f, -0.9f, 0.0f});
  Steps(2);
  EXPECT_FALSE(controls->leftButton->ActiveSelf());
  EXPECT_FALSE(controls->steeringWheel->ActiveSelf());
  EXPECT_NEAR(car->SteerInput(), (0.3f - controls->tiltDeadZone) * controls->tiltSensitivity, 1e-4f);
  In().SetAcceleration({-0.04f, -1.0f, 0.0f});
  Steps(2);
  EXPECT_EQ(car->SteerInput(), 0.0f);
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
