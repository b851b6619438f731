// Every car template is a drivable car: its record activates, it drives off on flat ground, and
// the wheel rebuild resizes its real wheel colliders.
#include "GarageTestUtil.h"

#include "platform/physics/BoxCollider.h"
#include "platform/vehicle/CarController.h"

#include <string>

namespace backlot::test {
namespace {

using content::cars::LoadedContent;

class DrivingTest : public GarageTest {
 protected:
  void Ground() {
    engine::Engine::BuildScope build(E());
    engine::SceneObject* o = E().CreateObject("Ground");
    o->GetTransform().SetPosition({0, -0.5f, 100});
    // One metre thick around y = -0.5, so the surface lies at y = 0. Its 400 m length around z =
    // 100 runs from -100 to 300, which leaves room to drive forward.
    o->Add<engine::BoxCollider>(engine::Vec3(400, 1, 400));
  }
  static float WheelRadiusOf(const std::string& templateName) {
    for (const auto& w : LoadedContent().wheels)
      if (w.templateName == templateName) return w.radius;
    // An unknown name is reported without ending the test, and the returned 0 then fails the
    // radius comparison as well.
    ADD_FAILURE() << "no wheel " << templateName;
    return 0;
  }
};

TEST_F(DrivingTest, EveryCarTemplateDrivesOffAndFollowsTheWheelRebuild) {
  Ground();
  const size_t count = LoadedContent().cars.size();
  ASSERT_EQ(count, 8u);
  std::vector<engine::SceneObject*> cars;
  // The cars stand 12 m apart, from x = -42 to x = 42, so they have room to drive side by side.
  for (size_t i = 0; i < count; ++i) cars.push_back(Spawn(static_cast<int>(i), {static_cast<float>(i) * 12.0f - 42.0f, 0.05f, 0}));
  for (size_t i = 0; i < count; ++i) {
    ASSERT_TRUE(Record(static_cast<int>(i))->DataFilesCreated) << "Car_" << i;
    ASSERT_EQ(Manager(cars[i]).car.Get(), cars[i]->Get<engine::CarController>()) << "Car_" << i;
  }
  RunFor(0.5);  // settle on the springs
  std::vector<engine::Vec3> start;
  for (auto* car : cars) {
    auto* c = car->Get<engine::CarController>();
    c->StartEngine();
    c->SetThrottle(1.0f);
    // Taken after settling, so the drop onto the springs is not counted as movement.
    start.push_back(car->GetTransform().Position());
  }
  RunFor(4.0);
  for (size_t i = 0; i < count; ++i) {
    engine::Transform& t = cars[i]->GetTransform();
    auto* c = cars[i]->Get<engine::CarController>();
    engine::Vec3 moved = t.Position() - start[i];
    EXPECT_TRUE(c->EngineRunning()) << "Car_" << i;
    EXPECT_GT(moved.z, 10.0f) << "Car_" << i << " drove " << moved.z << " m";
    EXPECT_LT(std::abs(moved.x), 1.5f) << "Car_" << i;
    // The car's up direction keeps a height above 0.95 while it leans less than about 18 degrees.
    EXPECT_GT(engine::Rotate(t.Rotation(), engine::Up()).y, 0.95f) << "Car_" << i << " tipped over";
    EXPECT_EQ(c->GroundedWheels(), 4) << "Car_" << i;
    EXPECT_GT(c->SpeedKmh(), 20.0f) << "Car_" << i;
  }

  // A new rim at the widest tyre: the four colliders take its size, the models show it.
  for (size_t i = 0; i < count; ++i) {
    auto record = Record(static_cast<int>(i));
    // Wraps within the six rims, so 5 becomes 0 and the index always changes.
    record->SavedRim_index = (record->SavedRim_index + 1) % 6;
    record->SavedTireWidth_index = 3;
    // Has to run before SelectedWheel is read below, as the rebuild settles which wheel is
    // mounted.
    Manager(cars[i]).CheckWheels();
    const float want = WheelRadiusOf(record->SelectedWheel.name);
    auto* c = cars[i]->Get<engine::CarController>();
    for (const auto& w : c->Wheels()) EXPECT_NEAR(w->Radius(), want, 1e-4f) << "Car_" << i;
    ASSERT_EQ(Manager(cars[i]).wheels.size(), 4u);
    // Each new wheel must hang under the model of the controller's wheel with the same index.
    for (size_t w = 0; w < 4; ++w) EXPECT_EQ(Manager(cars[i]).wheels[w]->Parent(), c->WheelAt(w)->model.Get());
  }
}

}  // namespace
}  // namespace backlot::test
