// The follow camera's views and its counter, the cabin light and the brake lights the package
// switches through the game's links, and the dashboard's speed label.
#include "VehicleTestUtil.h"

#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Graphics.h"
#include "platform/vehicle/VehicleCamera.h"
#include "platform/vehicle/VehicleDashboard.h"
#include "platform/vehicle/VehicleSceneManager.h"

namespace engine::vehicletest {
namespace {

// A car, a follow camera on it and the game's light objects reached through the links.
class CameraTest : public VehicleTest {
 protected:
  CameraTest() {
    Ground();
    VehicleGameLinks& links = VehicleSceneManager::Get().links;
    links.interiorLight = [this] { return cabinLight.Get(); };
    links.rearFlares = [this] { return brakeLights.Get(); };
    links.menuControllerPresent = [this] { return inMenu; };
    links.cityControllerPresent = [this] { return inCity; };
    {
      Engine::BuildScope build(e);
      SceneObject* o = e.CreateObject("PlayerCar");
      cabinLight = e.CreateObject("InnerLight", o);
      brakeLights = e.CreateObject("Rare_Flares", o);
      brakeLights->Hide();
      car = BuildSimpleCar(*o, CarBody{}, ParkingTuning());
    }
    cam = BuildVehicleCamera();
    cam->target = car;
  }
  void AttachRig() {
    Engine::BuildScope build(e);
    cam->cinematicCamera = e.CreateObject("CinematicCameraSystem")->Add<CinematicCamera>();
  }

  CarController* car = nullptr;
  VehicleCamera* cam = nullptr;
  Ref<SceneObject> cabinLight, brakeLights;
  bool inMenu = false, inCity = false;
};

TEST_F(CameraTest, ChangeViewCountsZeroOneZeroAndSwitchesTheCabinLight) {
  Steps(1);
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
  cam->ChangeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Hood);
  EXPECT_EQ(cam->SwitchCount(), 1);
  EXPECT_TRUE(cabinLight->ActiveSelf());
  cam->ChangeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
  EXPECT_FALSE(cabinLight->ActiveSelf());
}

TEST_F(CameraTest, WithoutAHoodPointOrWithTheHoodViewOffTheViewStaysBehind) {
  cam->useHoodView = false;
  cam->ChangeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
  cam->useHoodView = true;
  e.Destroy(car->Owner()->FindDescendant("HoodCamera"));
  Steps(1);
  EXPECT_FALSE(cam->HoodViewAvailable());
  cam->ChangeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
}

TEST_F(CameraTest, StartAnimationNeedsTheCinematicViewEnabledAndARig) {
  cam->GameplayStartAnimationCam();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);  // no rig
  AttachRig();
  cam->useCinematicView = false;
  cam->GameplayStartAnimationCam();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  cam->useCinematicView = true;
  cam->GameplayStartAnimationCam();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Cinematic);
}

TEST_F(CameraTest, ResumeReturnsToTheCountersView) {
  AttachRig();
  // Counter 0: behind, light hidden.
  cabinLight->Show();
  cam->GameplayStartAnimationCam();
  cam->SpeedCamSuccess_ResumeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_FALSE(cabinLight->ActiveSelf());
  // Counter 1 with a hood point: the hood, light shown.
  cam->ChangeCamera();
  cam->GameplayStartAnimationCam();
  cabinLight->Hide();
  cam->SpeedCamSuccess_ResumeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Hood);
  EXPECT_EQ(cam->SwitchCount(), 1);
  EXPECT_TRUE(cabinLight->ActiveSelf());
  // Counter 1 once the hood view is off: one regular change, back to 0 behind.
  cam->GameplayStartAnimationCam();
  cam->useHoodView = false;
  cam->SpeedCamSuccess_ResumeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
  EXPECT_FALSE(cabinLight->ActiveSelf());
}

TEST_F(CameraTest, ChangeViewLeavesTheCinematicViewForTheCountersView) {
  AttachRig();
  cam->SetViewMode(VehicleCameraMode::Cinematic);
  cam->ChangeCamera();
  EXPECT_EQ(cam->ViewMode(), VehicleCameraMode::Behind);
  EXPECT_EQ(cam->SwitchCount(), 0);
}

TEST_F(CameraTest, BehindViewFollowsTheCarAndStaysOutOfWalls) {
  Steps(1);
  Camera* lens = cam->EngineCamera();
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(Camera::Main(), lens);
  car->SetThrottle(1.0f);
  Seconds(4);
  const Vec3 toCamera = cam->GetTransform().Position() - Pos(car);
  EXPECT_LT(glm::dot(toCamera, car->GetTransform().Forward()), -4.0f);  // behind
  EXPECT_GT(toCamera.y, 1.0f);                                          // above
  EXPECT_GT(glm::dot(cam->GetTransform().Forward(), car->GetTransform().Forward()), 0.8f);  // looking ahead
  EXPECT_GT(lens->fieldOfView, cam->fieldOfView);  // wider with speed
  // A wall right behind the car: the camera comes in front of it.
  car->SetInputs({0, 1, 0, false, 0});
  Seconds(2);
  const Vec3 back = -car->GetTransform().Forward();
  Wall("Behind", Pos(car) + back * 4.0f + Vec3(0, 1.5f, 0), Vec3(20, 3, 0.5f));
  Seconds(1);
  EXPECT_LT(glm::dot(cam->GetTransform().Position() - Pos(car), back), 4.0f);
}

TEST_F(CameraTest, HoodAndCinematicViewsUseTheirPointAndLens) {
  AttachRig();
  cam->cinematicCamera->fieldOfView = 40.0f;  // as the city's success sequence sets it
  cam->SetViewMode(VehicleCameraMode::Cinematic);
  Steps(1);
  EXPECT_EQ(cam->EngineCamera()->fieldOfView, 40.0f);
  EXPECT_NEAR(Distance(cam->GetTransform().Position(), Pos(car)), std::sqrt(8.0f * 8.0f + 2.4f * 2.4f), 0.1f);
  cam->SetViewMode(VehicleCameraMode::Hood);
  Steps(1);
  EXPECT_EQ(cam->EngineCamera()->fieldOfView, cam->hoodFieldOfView);
}

// The hood view stands over the front edge of the body and looks down the road: the car's own
// body stays out of the middle of the view and the road ahead is in it.
TEST_F(CameraTest, TheHoodViewLooksDownTheRoadFromAboveTheHoodsFrontEdge) {
  Steps(1);
  cam->SetViewMode(VehicleCameraMode::Hood);
  Steps(1);
  const CarBody body{};
  const Transform& ct = car->GetTransform();
  const Vec3 local = engine::Rotate(Inverse(ct.Rotation()), cam->GetTransform().Position() - Pos(car));
  EXPECT_NEAR(local.z, body.length * 0.5f - cam->hoodSetBack, 0.05f) << "over the front edge";
  EXPECT_NEAR(local.y, body.rideHeight + body.height + cam->hoodEyeHeight, 0.1f) << "above the hood";
  const Vec3 look = cam->GetTransform().Forward();
  EXPECT_GT(glm::dot(look, ct.Forward()), 0.99f) << "down the lane";
  EXPECT_LT(look.y, 0.0f) << "tipped a little down";
  const Vec2 screen(1280.0f, 720.0f);
  Camera* lens = cam->EngineCamera();
  const Vec3 ahead = lens->WorldToScreen(Pos(car) + ct.Forward() * 15.0f, screen);
  EXPECT_GT(ahead.z, 0.0f);
  EXPECT_GT(ahead.y, screen.y * 0.2f) << "the road 15 m ahead is well up in the view, not under the hood";
  EXPECT_LT(ahead.y, screen.y * 0.55f);
  // Nothing of the car stands between the eye and the road from 4 m ahead on (the old hood point,
  // just over the body's top, saw the hood there).
  for (float out : {4.0f, 8.0f, 15.0f}) {
    RaycastHit hit;
    const Vec3 road = Pos(car) + ct.Forward() * out + Vec3(0.0f, 0.1f, 0.0f);
    EXPECT_FALSE(Physics::Of(*cam).Linecast(cam->GetTransform().Position(), road, AllLayers, hit, QueryTriggers::Ignore))
        << out << " m ahead is hidden by " << (hit.object ? hit.object->Name() : "?");
  }
}

TEST_F(CameraTest, AShakeWobblesTheCameraAndDiesAway) {
  Seconds(1);
  EXPECT_FALSE(cam->Shaking());
  cam->Shake(0.2f, 0.3f);
  cam->Shake(0.05f, 2.0f);  // weaker: the strong one goes on
  EXPECT_TRUE(cam->Shaking());
  Steps(2);
  EXPECT_GT(cam->ShakeOffset(), 0.0f);
  EXPECT_LE(cam->ShakeOffset(), 0.2f * std::sqrt(2.0f));
  Seconds(0.4);
  EXPECT_FALSE(cam->Shaking()) << "over after its 0.3 s";
  EXPECT_EQ(cam->ShakeOffset(), 0.0f);
  cam->Shake(0.0f, 1.0f);
  cam->Shake(0.1f, -1.0f);
  EXPECT_FALSE(cam->Shaking()) << "nothing to shake by";
}

TEST_F(CameraTest, BrakeLightsFollowTheBrakeButNotInTheGarage) {
  EXPECT_TRUE(brakeLights->ActiveSelf());  // shown when the car starts outside the city
  Steps(1);
  EXPECT_FALSE(brakeLights->ActiveSelf());  // then they follow the brake
  car->SetBrake(1.0f);
  Steps(1);
  EXPECT_TRUE(brakeLights->ActiveSelf());
  car->SetInputs({});
  car->SetHandbrake(true);
  Steps(1);
  EXPECT_TRUE(brakeLights->ActiveSelf());
  car->SetHandbrake(false);
  inMenu = true;
  Steps(3);
  EXPECT_TRUE(brakeLights->ActiveSelf());  // the garage leaves them as they are
}

TEST_F(CameraTest, OtherCarsLeaveThePlayersBrakeLightsAlone) {
  CarController* other = Car(CarSetup{}, Vec3(20, 0.05f, 0), 0, "Police");
  Steps(1);
  car->SetBrake(1.0f);
  other->SetBrake(0.0f);
  Steps(2);
  EXPECT_TRUE(brakeLights->ActiveSelf());
}

TEST_F(VehicleTest, InTheCityTheCarShowsNoFlaresAtStartAndLooksUpTheDriftScore) {
  Ground();
  Ref<SceneObject> flares;
  Ref<Component> score;
  bool city = true;
  VehicleGameLinks& links = VehicleSceneManager::Get().links;
  links.cityControllerPresent = [&] { return city; };
  links.menuControllerPresent = [] { return true; };  // keeps the per-frame rule out of the way
  links.rearFlares = [&] { return flares.Get(); };
  links.driftScore = [&] { return score.Get(); };
  auto spawn = [&](const char* name) {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject(name);
    flares = e.CreateObject("Rare_Flares", o);
    flares->Hide();
    score = e.CreateObject("DriftScore")->Add<Component>();
    return BuildSimpleCar(*o, CarBody{}, CityTuning(200));
  };
  CarController* inCity = spawn("CityCar");
  EXPECT_FALSE(flares->ActiveSelf());
  EXPECT_EQ(inCity->driftScore.Get(), score.Get());
  city = false;  // the same car elsewhere shows them
  CarController* elsewhere = spawn("StuntCar");
  EXPECT_TRUE(flares->ActiveSelf());
  EXPECT_FALSE(elsewhere->driftScore);
}

TEST_F(VehicleTest, APlayerCarRegistersItselfAsTheActivePlayerCar) {
  Ground();
  CarController* other = Car(CarSetup{}, Vec3(10, 0, 0), 0, "Traffic");
  EXPECT_EQ(VehicleSceneManager::Get().activePlayerCar.Get(), nullptr);
  CarController* mine = nullptr;
  {
    Engine::BuildScope build(e);
    SceneObject* o = e.CreateObject("Mine");
    o->SetTag("Player");
    mine = BuildSimpleCar(*o);
  }
  EXPECT_EQ(VehicleSceneManager::Get().activePlayerCar.Get(), mine);
  EXPECT_EQ(VehicleSceneManager::Get().currentVehicle.Get(), mine->Owner());
  EXPECT_EQ(mine->Owner()->FindChild("Collider")->Tag(), "Player");  // triggers see the car by its collider
  EXPECT_EQ(VehicleSceneManager::Get().PlayerCar(), mine);
  e.Destroy(mine->Owner());
  Steps(1);
  EXPECT_EQ(VehicleSceneManager::Get().PlayerCar(), nullptr);  // "Traffic" is not PlayerCar
  (void)other;
}

// --- dashboard --------------------------------------------------------------------------------

class DashboardTest : public VehicleTest {
 protected:
  DashboardTest() {
    Ground();
    car = Car(ParkingTuning());
    Engine::BuildScope build(e);
    dash = BuildDashboard(e.CreateObject("Canvas"));
    dash->car = car;
  }
  CarController* car = nullptr;
  VehicleDashboard* dash = nullptr;
};

TEST_F(DashboardTest, TheSpeedLabelHoldsTheRoundedKmhAndNothingElse) {
  Steps(1);
  EXPECT_EQ(dash->speedLabel->text, "0");
  car->SetThrottle(1.0f);
  for (int i = 0; i < 200; ++i) {
    Steps(1);
    ASSERT_EQ(dash->speedLabel->text, std::to_string(std::lround(car->SpeedKmh())));
    ASSERT_EQ(DashboardSpeed(), std::lround(car->SpeedKmh()));
  }
  EXPECT_EQ(DashboardSpeed(), 40);
  EXPECT_EQ(dash->gearLabel->text, "1");
}

TEST_F(DashboardTest, NoLiveDashboardOrNoNumberReadsZero) {
  car->SetThrottle(1.0f);
  Seconds(3);
  ASSERT_GT(DashboardSpeed(), 0);
  dash->speedLabel->text = "fast";
  EXPECT_EQ(DashboardSpeed(), 0);
  dash->Owner()->Hide();
  EXPECT_EQ(DashboardSpeed(), 0);
  e.Destroy(dash->Owner());
  Steps(1);
  EXPECT_EQ(DashboardSpeed(), 0);
}

}  // namespace
}  // namespace engine::vehicletest
