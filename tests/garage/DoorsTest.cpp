// The opening parts of the cars (front doors, hood, trunk), their buttons and the zones on the
// garage camera's orbit that bring the buttons up.
#include "GarageTestUtil.h"

#include "garage/Door.h"
#include "garage/DoorsHandler.h"
#include "garage/VehicleParts.h"
#include "garage/VehicleSelection.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "shell/MenuWidgets.h"

#include <cmath>

namespace backlot::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

class DoorsTest : public GarageTest {
 protected:
  // The part must exist on the car and carry a Door, since both lookups are dereferenced at once.
  static Door& DoorOf(SceneObject* car, const char* part) { return *car->FindDescendant(part)->Get<Door>(); }
  // Local angles are relative to the part's parent, so where the car stands or faces does not
  // matter.
  static Vec3 Angles(const Door& d) { return d.door->GetTransform().LocalEulerAngles(); }
  // Frames of 1/60 s until the part rests again.
  int FramesToRest(const Door& d) {
    // isButtonPressed stays true while the part turns. The cap of 200 frames, a little over three
    // seconds, ends the loop for a part that never rests, so callers take a result below 200 as
    // proof that it stopped.
    int n = 0;
    while (d.isButtonPressed && n < 200) {
      Frame();
      ++n;
    }
    return n;
  }
  // The part button canvases the garage would have: four buttons, each following a point.
  std::array<CanvasGarage_3D*, 4> Buttons() {
    // The order is left, right, hood, trunk, and the tests index the array by it.
    std::array<CanvasGarage_3D*, 4> b{};
    const char* names[] = {"leftDoorButton", "rightDoorButton", "hoodButton", "trunkButton"};
    for (size_t i = 0; i < 4; ++i) b[i] = E().CreateObject(names[i])->Add<CanvasGarage_3D>();
    return b;
  }
};

// The read-back angle and the turn differ for parts that swing the negative way, since angles read
// back between 0 and 360: Door_FR turns 60 degrees and reads 300, the hood turns 50 and reads 310.
struct PartCase {
  const char* part;
  int axis;           // judged axis
  float readBackOpen; // the open angle read back on it
  float angle;        // degrees it turns
};

TEST_F(DoorsTest, EachPartSwingsToItsAngleAtThreeHundredDegreesASecondAndBackAtTwoHundredFifty) {
  const PartCase cases[] = {{"Door_FL", 1, 60.0f, 60.0f}, {"Door_FR", 1, 300.0f, 60.0f}, {"Hood", 0, 310.0f, 50.0f}, {"Trunk", 0, 55.0f, 55.0f}};
  SceneObject* car = Spawn(0);
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.part);
    Door& d = DoorOf(car, c.part);
    EXPECT_EQ(d.door.Get(), car->FindDescendant(c.part));
    EXPECT_EQ(static_cast<int>(d.RotateOnAngleX) + d.RotateOnAngleY + d.RotateOnAngleZ, 1);  // one axis flag
    EXPECT_TRUE(c.axis == 0 ? d.RotateOnAngleX : d.RotateOnAngleY);
    d.OpenDoor();
    // A 60-degree door opens in 0.2 s (12 frames), give or take the frame that lands on it.
    const int opening = FramesToRest(d);
    // At 300 degrees a second a 1/60 s frame turns 5 degrees, so the hood's 50 degrees take 10
    // frames and the trunk's 55 take 11. The small subtraction keeps a quotient a hair above a
    // whole number from being rounded up to an extra frame.
    const int wantOpen = static_cast<int>(std::ceil(c.angle / 5.0f - 1e-3f));
    EXPECT_GE(opening, wantOpen);
    EXPECT_LE(opening, wantOpen + 1);
    EXPECT_TRUE(d.isOpened);
    EXPECT_NEAR(Angles(d)[c.axis], c.readBackOpen, 1e-3f);
    d.OpenDoor();
    const int closing = FramesToRest(d);
    // Closing turns about 4.17 degrees a frame: 60 degrees give 14.4, so 15 frames, and 50 degrees
    // give 12.
    const int wantClose = static_cast<int>(std::ceil(c.angle / (250.0f / 60.0f) - 1e-3f));
    EXPECT_GE(closing, wantClose);
    EXPECT_LE(closing, wantClose + 1);
    EXPECT_FALSE(d.isOpened);
    // Compared as a rotation, because an angle a hair below zero could read back as nearly 360.
    EXPECT_TRUE(engine::Approximately(d.door->GetTransform().LocalRotation(), engine::Identity()));
  }
}

TEST_F(DoorsTest, ASecondPressMidWayPlaysTheSoundAgainAndTheDoorGoesOnOpening) {
  SceneObject* car = Spawn(0);
  Door& d = DoorOf(car, "Door_FL");
  d.OpenDoor();
  ASSERT_FALSE(d.doorSound->Voices().empty());
  EXPECT_EQ(d.doorSound->Voices().back().clip, d.doorOpen);
  // Five frames at 5 degrees each bring the door to about 25 of its 60 degrees, well inside the
  // limits checked below.
  for (int i = 0; i < 5; ++i) Frame();
  const float halfway = Angles(d).y;
  EXPECT_GT(halfway, 10.0f);
  EXPECT_LT(halfway, 50.0f);
  d.OpenDoor();
  EXPECT_EQ(d.doorSound->Voices().back().clip, d.doorOpen);  // still the opening sound
  Frame();
  EXPECT_GT(Angles(d).y, halfway);  // not turning back
  FramesToRest(d);
  EXPECT_TRUE(d.isOpened);
  EXPECT_NEAR(Angles(d).y, 60.0f, 1e-3f);
  // Only now that the door rests open does a press start the closing turn and its sound.
  d.OpenDoor();
  EXPECT_EQ(d.doorSound->Voices().back().clip, d.doorClose);
}

TEST_F(DoorsTest, APartWhoseAngleReadsBackRoundedStillStopsOnReachingItsRotation) {
  // An open angle whose read-back (plus a turn) is not the angle plus a turn in single precision.
  float odd = 0.0f;
  // Tries 1.0 to 178.9 degrees in steps of a tenth and stops at the first angle that fails to read
  // back exactly. A door that waited for exact equality would never come to rest at such an angle.
  for (int tenth = 10; tenth < 1790 && odd == 0.0f; ++tenth) {
    const float a = static_cast<float>(tenth) * 0.1f;
    if (engine::ToEuler(engine::FromEuler(0.0f, a, 0.0f)).y + 360.0f != a + 360.0f) odd = a;
  }
  ASSERT_NE(odd, 0.0f) << "every angle reads back exactly";
  SceneObject* car = Spawn(0);
  Door& d = DoorOf(car, "Door_FL");
  d.rotationAngleY = odd;
  d.OpenDoor();
  // Even the largest angle tried, 178.9 degrees, needs only about 36 frames at 5 degrees each, so
  // reaching 200 means the door missed its stop.
  EXPECT_LT(FramesToRest(d), 200) << odd;
  EXPECT_TRUE(d.isOpened);
  // Without an axis flag it also stops there.
  d.RotateOnAngleY = false;
  d.OpenDoor();
  EXPECT_LT(FramesToRest(d), 200);
  EXPECT_FALSE(d.isOpened);
}

TEST_F(DoorsTest, AnOpenAngleBelowZeroIsReachedWhenItReadsBackAsItsTurnFromThreeSixty) {
  SceneObject* car = Spawn(0);
  Door& d = DoorOf(car, "Door_FR");
  // An angle of -45 reads back as 360 - 45 = 315, so a stop that compared the raw numbers would
  // not recognise it.
  d.rotationAngleY = -45.0f;
  d.OpenDoor();
  FramesToRest(d);
  EXPECT_TRUE(d.isOpened);
  EXPECT_NEAR(Angles(d).y, 315.0f, 1e-3f);
}

TEST_F(DoorsTest, InTheGarageACarPointsTheButtonsAtItsPartsAndHidesThoseOfPartsItLacks) {
  auto b = Buttons();
  // These four are shared by all cars and outlive this test's scene, so they are reset at the end
  // of the test.
  VehicleParts::Buttons::left = b[0];
  VehicleParts::Buttons::right = b[1];
  VehicleParts::Buttons::hood = b[2];
  VehicleParts::Buttons::trunk = b[3];
  // A driving scene: the car takes the buttons but points none of them.
  SceneObject* car = Spawn(0);
  auto* parts = car->Get<VehicleParts>();
  // The car takes the shared buttons into its own fields when it activates, which is why they are
  // set before Spawn.
  EXPECT_EQ(parts->hoodButton.Get(), b[2]);
  for (auto* button : b) EXPECT_FALSE(button->target);
  // The garage.
  GarageScreens::menuController = b[0];
  // Activated again so that the car sees the menu controller that was just set and now points the
  // buttons. The target is the part's ButtonPoint child, not the part itself.
  Reactivate(car);
  EXPECT_EQ(b[0]->target.Get(), car->FindDescendant("Door_FL")->FindChild("ButtonPoint"));
  EXPECT_EQ(b[1]->target.Get(), car->FindDescendant("Door_FR")->FindChild("ButtonPoint"));
  EXPECT_EQ(b[2]->target.Get(), car->FindDescendant("Hood")->FindChild("ButtonPoint"));
  EXPECT_EQ(b[3]->target.Get(), car->FindDescendant("Trunk")->FindChild("ButtonPoint"));
  for (auto* button : b) EXPECT_TRUE(button->Owner()->ActiveSelf());
  // Without a hood its button goes.
  parts->hood.Reset();
  Reactivate(car);
  EXPECT_FALSE(b[2]->Owner()->ActiveSelf());
  EXPECT_TRUE(b[3]->Owner()->ActiveSelf());
  VehicleParts::Buttons::left.Reset();
  VehicleParts::Buttons::right.Reset();
  VehicleParts::Buttons::hood.Reset();
  VehicleParts::Buttons::trunk.Reset();
}

TEST_F(DoorsTest, TheButtonsSwingThePartsOfTheCarOnShowOnly) {
  SceneObject* first = Spawn(0, {-10.0f, 0.0f, 0.0f});
  SceneObject* shown = Spawn(1, {10.0f, 0.0f, 0.0f});
  auto* browser = E().CreateObject("VehicleSelection")->Add<VehicleSelection>();
  browser->Vehicles = {first, shown};
  // The second car is chosen, so a handler that simply took the first in the list would be
  // noticed.
  browser->carindex = 1;
  auto* handler = E().CreateObject("DoorsHandler")->Add<DoorsHandler>();
  handler->LeftDoorBtn();  // no browser yet: nothing
  EXPECT_FALSE(DoorOf(shown, "Door_FL").isButtonPressed);
  handler->vehicleSelection = browser;
  // Pointers to the handler's methods let one loop press all four buttons, each paired with the
  // part it must move.
  const std::pair<void (DoorsHandler::*)(), const char*> presses[] = {{&DoorsHandler::LeftDoorBtn, "Door_FL"},
                                                                      {&DoorsHandler::RightDoorBtn, "Door_FR"},
                                                                      {&DoorsHandler::HoodBtn, "Hood"},
                                                                      {&DoorsHandler::TrunkBtn, "Trunk"}};
  for (auto [press, part] : presses) {
    (handler->*press)();
    EXPECT_TRUE(DoorOf(shown, part).isButtonPressed) << part;
    EXPECT_FALSE(DoorOf(first, part).isButtonPressed) << part;
  }
  // Two cars are listed, so 5 is past the end. No expectation follows: the call only has to return
  // without reaching for a car.
  browser->carindex = 5;  // outside the list: nothing
  handler->LeftDoorBtn();
}

// Adds one car on show and a single left-door zone with its button. The tests move or place small
// trigger bodies and look at whether the button is shown.
class ZoneTest : public DoorsTest {
 protected:
  void SetUp() override {
    DoorsTest::SetUp();
    car_ = Spawn(0);
    browser_ = E().CreateObject("VehicleSelection")->Add<VehicleSelection>();
    browser_->Vehicles = {car_};
    button_ = E().CreateObject("leftDoorButton");
    button_->Hide();
    SceneObject* z = E().CreateObject("LeftDoorZone");
    z->GetTransform().SetPosition({-7.0f, 2.0f, 0.0f});
    // With this size around z = 0, the positions used by the tests are clear-cut: z = 8 and z = -8
    // lie outside, z = 0.5 and z = 0 inside.
    z->Add<engine::BoxCollider>(Vec3(3.0f, 4.0f, 3.0f))->SetTrigger(true);
    zone_ = z->Add<Canvas3D_Trigger>();
    zone_->leftdoor = true;
    zone_->button = button_;
    zone_->vehicleSelection = browser_;
  }
  // A small kinematic trigger body, as under the garage camera, at `at`.
  SceneObject* Feeler(const char* tag, Vec3 at) {
    SceneObject* o = E().CreateObject("Feeler");
    o->SetTag(tag);
    o->GetTransform().SetPosition(at);
    engine::RigidBodySetup setup;
    // Kinematic and without gravity, the body stays where SetPosition puts it instead of falling
    // out of the zone.
    setup.isKinematic = true;
    setup.useGravity = false;
    o->Add<engine::RigidBody>(setup);
    o->Add<engine::SphereCollider>(0.3f)->SetTrigger(true);
    return o;
  }

  SceneObject* car_ = nullptr;
  VehicleSelection* browser_ = nullptr;
  SceneObject* button_ = nullptr;
  Canvas3D_Trigger* zone_ = nullptr;
};

TEST_F(ZoneTest, TheGarageCameraEnteringAZoneShowsItsButtonAndLeavingHidesIt) {
  SceneObject* camera = Feeler("GarageCam", {-7.0f, 2.0f, 8.0f});
  Frame();
  EXPECT_FALSE(button_->ActiveSelf());
  camera->GetTransform().SetPosition({-7.0f, 2.0f, 0.5f});
  // Two frames leave time for the moved body to be noticed and for the zone to act on it.
  Frame();
  Frame();
  EXPECT_TRUE(button_->ActiveSelf());
  camera->GetTransform().SetPosition({-7.0f, 2.0f, -8.0f});
  Frame();
  Frame();
  EXPECT_FALSE(button_->ActiveSelf());
}

TEST_F(ZoneTest, OtherBodiesAndCarsWithoutThePartShowNothing) {
  // Stands in the middle of the zone, so only its tag keeps the button hidden.
  SceneObject* other = Feeler("Player", {-7.0f, 2.0f, 0.0f});
  Frame();
  Frame();
  EXPECT_FALSE(button_->ActiveSelf());
  // Taken out so that the second half depends on the camera body alone.
  other->Hide();
  // Cleared before the camera body is created, so the car already lacks the door when the zone is
  // entered.
  car_->Get<VehicleParts>()->leftDoor.Reset();  // a car without a left door
  Feeler("GarageCam", {-7.0f, 2.0f, 0.0f});
  Frame();
  Frame();
  EXPECT_FALSE(button_->ActiveSelf());
}

}  // namespace
}  // namespace backlot::test
