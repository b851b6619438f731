// The garage cameras: the orbit by itself and under a drag, the pitch limits, obstacles, glides
// home and elsewhere, and the zoom easing when the garage camera is switched on.
#include "GarageTestUtil.h"

#include "content/UiKit.h"
#include "garage/DragMouseOrbitAutomated.h"
#include "garage/UltimateGarageCam.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphics.h"

#include <cmath>

namespace backlot::test {
namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr double kStep = 0.02;  // one frame, one physics step
constexpr int kObstacleLayer = 8;
const Vec2 kScreen{1280.0f, 720.0f};

class GarageCamTest : public GarageTest {
 protected:
  void SetUp() override {
    GarageTest::SetUp();
    E().RegisterScene("OrbitFixture", [this](engine::Scene&) {
      engine::Engine& e = engine::Eng();
      target_ = e.CreateObject("vehicle");
      target_->GetTransform().SetPosition({0.0f, 0.8f, 0.0f});
      SceneObject* canvas = content::ui::MakeCanvas("OrbitDragCanvas", -10);
      SceneObject* area = content::ui::MakeFill(canvas, "OrbitDragArea");
      area->Add<engine::Image>(engine::Color{0.0f, 0.0f, 0.0f, 0.0f});
      area->Add<OrbitDragArea>();
      // A button in the middle of the screen: a press on it is the interface's.
      button_ = content::ui::MakeButton(canvas, "Button", "B", content::ui::Centered({}, {200.0f, 200.0f}));
      cameraObject_ = e.CreateObject("GarageCam");
      // Ahead of the car and to its right, 7 m out, 10 degrees up.
      const engine::Quat turn = engine::FromEuler(10.0f, 215.0f, 0.0f);
      cameraObject_->GetTransform().SetPose(Vec3(0.0f, 0.8f, 0.0f) + engine::Rotate(turn, Vec3(0.0f, 0.0f, -7.0f)), turn);
      camera_ = cameraObject_->Add<engine::Camera>();
      cam_ = cameraObject_->Add<UltimateGarageCam>();
      cam_->MainTarget = target_;
      cam_->DefaultPosition = e.CreateObject("DefaultPosition");
      cam_->Layermask = engine::LayerBit(kObstacleLayer);
    });
    E().LoadScene("OrbitFixture");
  }

  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) E().Frame(kStep);
  }
  float Distance() const { return engine::Distance(cameraObject_->GetTransform().Position(), target_->GetTransform().Position()); }
  engine::EventSystem& Events() { return E().GetService<engine::EventSystem>(); }
  // A finger pressed at `from` moves by `by` pixels over `frames` frames and lifts.
  void Drag(Vec2 from, Vec2 by, int frames = 20) {
    Events().PointerDown(from, kScreen);
    for (int i = 1; i <= frames; ++i) {
      Events().PointerMove(from + by * (static_cast<float>(i) / static_cast<float>(frames)), kScreen);
      Step();
    }
    Events().PointerUp(from + by, kScreen);
    Step();
  }
  // A static wall on `layer` across the line from the car out to the camera, `at` metres out.
  SceneObject* Wall(float at, int layer) {
    const Vec3 out = engine::Normalized(cameraObject_->GetTransform().Position() - target_->GetTransform().Position());
    SceneObject* wall = E().CreateObject("Wall");
    wall->GetTransform().SetPose(target_->GetTransform().Position() + out * at, engine::LookRotation(out));
    wall->SetLayer(layer);
    wall->Add<engine::BoxCollider>(Vec3(6.0f, 6.0f, 0.2f));
    return wall;
  }

  SceneObject* target_ = nullptr;
  SceneObject* cameraObject_ = nullptr;
  engine::Camera* camera_ = nullptr;
  engine::Button* button_ = nullptr;
  UltimateGarageCam* cam_ = nullptr;
};

TEST_F(GarageCamTest, SwitchedOnItSnapsTo20AndEasesTo40InTwentyPhysicsSteps) {
  Step(30);
  cameraObject_->Hide();
  camera_->fieldOfView = 55.0f;
  cameraObject_->Show();
  EXPECT_EQ(camera_->fieldOfView, 20.0f);
  auto& physics = E().GetService<engine::Physics>();
  const uint64_t first = physics.Stats().steps;
  for (int i = 0; i < 100 && cam_->canStartFOV; ++i) Step();
  EXPECT_EQ(physics.Stats().steps - first, 20u);
  EXPECT_EQ(camera_->fieldOfView, 40.0f);
  Step(5);
  EXPECT_EQ(camera_->fieldOfView, 40.0f);
}

TEST_F(GarageCamTest, CirclesTheCarByItselfSevenMetresOutWithinThePitchLimits) {
  Step(5);
  const float yaw0 = cam_->rotationYAxis;
  Step(500);  // 10 s
  EXPECT_NEAR(Distance(), 7.0f, 1e-3f);
  // 0.014 a step added, 0.4 of it damped away each step: 0.035 degrees a step, the same way round.
  EXPECT_NEAR(cam_->rotationYAxis - yaw0, 17.5f, 0.1f);
  const float pitch = cameraObject_->GetTransform().EulerAngles().x;
  EXPECT_GE(pitch, 1.0f - 1e-3f);
  EXPECT_LE(pitch, 20.0f + 1e-3f);
  // It looks at the car.
  const Vec3 look = engine::Normalized(target_->GetTransform().Position() - cameraObject_->GetTransform().Position());
  EXPECT_GT(glm::dot(look, cameraObject_->GetTransform().Forward()), 0.9999f);
  // The orbit position is remembered as the way home.
  EXPECT_LT(engine::Distance(cam_->DefaultPosition->GetTransform().Position(), cameraObject_->GetTransform().Position()), 0.01f);
}

TEST_F(GarageCamTest, DragsTurnItTheFingersWayAndThePitchStaysWithinItsLimits) {
  Step(5);
  // Right: the yaw grows fast, and auto-rotation keeps that way round.
  float yaw = cam_->rotationYAxis;
  Drag({200.0f, 200.0f}, {500.0f, 0.0f});
  EXPECT_GT(cam_->rotationYAxis - yaw, 30.0f);
  EXPECT_TRUE(cam_->ClockwiseRotation);
  // Left: it turns back, and auto-rotation follows the drag.
  yaw = cam_->rotationYAxis;
  Drag({900.0f, 200.0f}, {-500.0f, 0.0f});
  EXPECT_LT(cam_->rotationYAxis - yaw, -30.0f);
  EXPECT_FALSE(cam_->ClockwiseRotation);
  Step(30);
  yaw = cam_->rotationYAxis;
  Step(100);
  EXPECT_LT(cam_->rotationYAxis, yaw);
  // However far the finger goes up or down, the pitch holds 1..20 degrees.
  for (float dy : {-3000.0f, 3000.0f, -3000.0f}) {
    Drag({200.0f, 360.0f}, {0.0f, dy});
    EXPECT_GE(cam_->rotationXAxis, 1.0f);
    EXPECT_LE(cam_->rotationXAxis, 20.0f);
    const float pitch = cameraObject_->GetTransform().EulerAngles().x;
    EXPECT_NEAR(pitch, cam_->rotationXAxis, 1e-3f);
  }
  // The yaw is never wrapped: many turns add up past 360.
  for (int i = 0; i < 4; ++i) Drag({100.0f, 200.0f}, {1100.0f, 0.0f});
  EXPECT_GT(cam_->rotationYAxis, 360.0f);
}

TEST_F(GarageCamTest, PressesOnTheInterfaceOrWithAnElementSelectedDoNotTurnIt) {
  Step(5);
  cam_->isAuomated = false;
  Step(60);
  const float yaw = cam_->rotationYAxis;
  // A drag that starts on the button belongs to the button.
  Drag({640.0f, 360.0f}, {500.0f, 0.0f});
  EXPECT_NEAR(cam_->rotationYAxis, yaw, 0.05f);
  // A drag off the interface while an element is selected does nothing either.
  Events().SetSelected(button_->Owner());
  Events().PointerDown({100.0f, 100.0f}, kScreen);
  for (int i = 1; i <= 20; ++i) {
    Events().PointerMove({100.0f + 25.0f * static_cast<float>(i), 100.0f}, kScreen);
    Events().SetSelected(button_->Owner());
    Step();
  }
  Events().PointerUp({600.0f, 100.0f}, kScreen);
  Step();
  EXPECT_NEAR(cam_->rotationYAxis, yaw, 0.05f);
  EXPECT_FALSE(cam_->dragging);
}

TEST_F(GarageCamTest, InspectionStopsTheOrbitAndTheGlideHomeResumesItTheLastDragsWay) {
  Step(5);
  Drag({900.0f, 200.0f}, {-200.0f, 0.0f});  // last drag to the left
  cam_->isAuomated = false;                  // inspection
  Step(60);
  const float yaw = cam_->rotationYAxis;
  Step(100);
  EXPECT_NEAR(cam_->rotationYAxis, yaw, 1e-4f);
  cam_->InitialPosition();  // back
  // The way home is the spot the camera is on (a glide shorter than 0.01 m): over at its first step.
  Step();
  EXPECT_FALSE(cam_->StartLerp);
  EXPECT_TRUE(cam_->CanScroll);
  EXPECT_TRUE(cam_->isAuomated);
  EXPECT_TRUE(std::isfinite(cameraObject_->GetTransform().Position().x));
  Step(100);
  EXPECT_LT(cam_->rotationYAxis, yaw - 1.0f);  // turning again, to the left
}

TEST_F(GarageCamTest, AGlideThatStartsOnItsGoalEndsAtOnceWithoutDividingByZero) {
  Step(5);
  cam_->isAuomated = false;
  Step(60);
  // The way home exactly where the camera is: no distance at all.
  cam_->CanScroll = false;
  cam_->DefaultPosition->GetTransform().SetPosition(cameraObject_->GetTransform().Position());
  const Vec3 before = cameraObject_->GetTransform().Position();
  cam_->InitialPosition();
  EXPECT_EQ(cam_->TotalDistance, 0.0f);
  Step();
  EXPECT_FALSE(cam_->StartLerp);
  const Vec3 after = cameraObject_->GetTransform().Position();
  ASSERT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z));
  EXPECT_LT(engine::Distance(before, after), 0.05f);
}

TEST_F(GarageCamTest, AGlideElsewhereParksTheCameraThereUntilItIsSentHome) {
  Step(5);
  SceneObject* spot = E().CreateObject("RimsView");
  spot->GetTransform().SetPosition({-3.0f, 0.6f, 2.5f});
  const Vec3 home = cameraObject_->GetTransform().Position();
  cam_->CameraLerp(spot);
  EXPECT_FALSE(cam_->isAuomated);
  EXPECT_FALSE(cam_->isInitialPosition);
  Step(200);
  EXPECT_FALSE(cam_->StartLerp);
  EXPECT_LT(engine::Distance(cameraObject_->GetTransform().Position(), spot->GetTransform().Position()), 0.01f);
  EXPECT_FALSE(cam_->CanScroll);
  EXPECT_FALSE(cam_->isAuomated);
  // Home again: the orbit resumes where it left off.
  cam_->InitialPosition();
  for (int i = 0; i < 300 && cam_->StartLerp; ++i) Step();
  EXPECT_TRUE(cam_->CanScroll);
  EXPECT_TRUE(cam_->isAuomated);
  EXPECT_LT(engine::Distance(cameraObject_->GetTransform().Position(), home), 0.02f);
  Step();
  EXPECT_NEAR(Distance(), 7.0f, 1e-3f);
}

TEST_F(GarageCamTest, AGlideWithoutAGoalOrATargetChangesNothing) {
  Step(5);
  testsupport::LogCapture capture;
  const Vec3 at = cameraObject_->GetTransform().Position();
  cam_->CameraLerp(nullptr);
  EXPECT_TRUE(testsupport::LoggedError(UltimateGarageCam::kNoLerpTransform));
  EXPECT_FALSE(cam_->StartLerp);
  EXPECT_TRUE(cam_->CanScroll);
  // No target: the camera stays put, and a glide waits for one.
  cam_->MainTarget.Reset();
  Step(50);
  EXPECT_EQ(cameraObject_->GetTransform().Position(), at);
  const Vec3 held = at;
  SceneObject* spot = E().CreateObject("Spot");
  spot->GetTransform().SetPosition({0.0f, 2.0f, 5.0f});
  cam_->CameraLerp(spot);
  Step(50);
  EXPECT_EQ(cameraObject_->GetTransform().Position(), held);
  EXPECT_TRUE(cam_->StartLerp);
  cam_->MainTarget = target_;
  Step(200);
  EXPECT_FALSE(cam_->StartLerp);
}

TEST_F(GarageCamTest, AnObstacleKeepsTheCameraJustInFrontOfItUntilTheWayIsClear) {
  Step(5);
  cam_->isAuomated = false;
  Step(60);
  // A wall on another layer changes nothing.
  SceneObject* other = Wall(4.0f, 3);
  Step(3);
  EXPECT_NEAR(Distance(), 7.0f, 1e-3f);
  other->Hide();
  // On the obstacle layer, 4 m out (its near face at 3.9 m): the camera sits 0.2 m in front of
  // it, between the car and the wall, step after step (not behind it every other step).
  SceneObject* wall = Wall(4.0f, kObstacleLayer);
  for (int i = 0; i < 5; ++i) {
    Step();
    EXPECT_NEAR(Distance(), 3.7f, 0.02f) << "step " << i;
    EXPECT_NEAR(cam_->distance, 3.7f, 0.02f);
  }
  // Gone: the zoom's clamp brings it back out to at least distanceMin.
  wall->Hide();
  Step();
  EXPECT_NEAR(Distance(), cam_->distanceMin, 1e-3f);
}

TEST_F(GarageCamTest, WithoutACameraItSaysSo) {
  testsupport::LogCapture capture;
  SceneObject* o = E().CreateObject("NotACamera");
  o->Add<UltimateGarageCam>();
  Step();
  EXPECT_TRUE(testsupport::LoggedError(UltimateGarageCam::kNotACamera));
}

TEST_F(GarageCamTest, TheUnlockedCarsOrbitCirclesByItselfAndFollowsADrag) {
  cameraObject_->Hide();
  SceneObject* o = E().CreateObject("CarUnlockedCam");
  const engine::Quat turn = engine::FromEuler(8.0f, 200.0f, 0.0f);
  o->GetTransform().SetPose(Vec3(0.0f, 0.8f, 0.0f) + engine::Rotate(turn, Vec3(0.0f, 0.0f, -7.0f)), turn);
  o->Add<engine::Camera>();
  auto* orbit = o->Add<DragMouseOrbitAutomated>();
  orbit->target = target_;
  Step(2);
  EXPECT_NEAR(orbit->rotationYAxis, 200.0f, 0.1f);
  EXPECT_NEAR(orbit->rotationXAxis, 8.0f, 1e-3f);
  float yaw = orbit->rotationYAxis;
  Step(250);
  EXPECT_GT(orbit->rotationYAxis - yaw, 4.0f);
  EXPECT_NEAR(engine::Distance(o->GetTransform().Position(), target_->GetTransform().Position()), 7.0f, 1e-3f);
  // Its drag is livelier than the garage camera's (5 against 3).
  yaw = orbit->rotationYAxis;
  Drag({200.0f, 200.0f}, {300.0f, 0.0f});
  EXPECT_GT(orbit->rotationYAxis - yaw, 25.0f);
}

}  // namespace
}  // namespace backlot::test
