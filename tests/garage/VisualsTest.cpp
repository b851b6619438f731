// Rebuilding a car's look from its record: wheels, tyres, paint and vinyls, spoilers and scoops,
// rim colour, lights.
#include "GarageTestUtil.h"

#include "garage/TireWidth.h"
#include "garage/VehicleCustomization.h"
#include "garage/Vehicle_Elements.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Json.h"
#include "platform/storage/NrbfStream.h"
#include "platform/vehicle/CarController.h"
#include "platform/vehicle/CarRig.h"

#include <array>

namespace backlot::test {
namespace {

using engine::Vec3;

// Each test writes fields of a car's record, spawns the car so that the rebuild runs, and then
// reads the result from the scene objects, the shared materials, the record itself or the captured
// log. Record changes made after a spawn show only once the matching Check method is called on the
// car's manager. Because body, rim and tyre materials are shared through the handler rather than
// owned by a car, several tests paint them a marker colour first, to tell "left alone" from "set".
// Most tests use full cars from Spawn; the mirroring and replacement tests use BareCar, whose
// wheel models have known positions and scales.
class VisualsTest : public GarageTest {
 protected:
  // A car made of the wheel models only, for the mirroring rule: two left-hand models, one
  // right-hand model that is plain and one that is mirrored already.
  engine::SceneObject* BareCar(int record) {
    // The builder runs when the template is spawned, so it takes the record number by value; it
    // also keeps the fixture pointer and must not run after the fixture is gone.
    E().RegisterTemplate("BareCar", [this, record](engine::SceneObject& root) {
      std::array<engine::SceneObject*, 4> wheelModels{};
      struct M { const char* name; Vec3 pos; Vec3 scale; };
      const M models[] = {{"FL", {-0.8f, 0.36f, 1.3f}, {1, 1, 1}}, {"FR", {0.8f, 0.36f, 1.3f}, {1, 1, 1}},
                          {"RL", {-0.8f, 0.36f, -1.3f}, {1, 1, 1}}, {"RR", {0.8f, 0.36f, -1.3f}, {-1, 1, 1}}};
      for (size_t i = 0; i < 4; ++i) {
        const M& m = models[i];
        auto* o = E().CreateObject(m.name, &root);
        o->GetTransform().SetLocalPosition(m.pos);
        o->GetTransform().SetLocalScale(m.scale);
        o->Add<engine::Renderer>()->mesh = E().GetService<engine::Meshes>().Primitive(engine::MeshKind::Sphere);
        // This child plays the part of geometry that belongs to the model, so tests can tell
        // hiding the model's own parts from hiding the wheel put under the same parent.
        E().CreateObject("OwnPart", o);
        wheelModels[i] = o;
      }
      // The array order FL, FR, RL, RR is the order in which the tests index the manager's wheels.
      engine::AddCarPhysics(root, {}, {}, wheelModels);
      root.Add<VehicleCustomization>();
      root.Add<VehicleDataManager>()->data = Record(record);
    });
    return E().Spawn("BareCar", {2, 0, 0}, engine::Identity());
  }
  // This is the scale relative to the parent, so mirroring inherited from a model doesn't show
  // here; the world sign needs LossyScale.
  static Vec3 Scale(const engine::Ref<engine::SceneObject>& o) { return o->GetTransform().LocalScale(); }
};

TEST_F(VisualsTest, EachWheelModelGetsAnInstanceMirroredOnTheRightHandSide) {
  engine::SceneObject* car = BareCar(0);
  auto& wheels = Manager(car).wheels;
  ASSERT_EQ(wheels.size(), 4u);
  // These are local x scales, and the world sign is the product with the model's own. FR gives -1
  // × 1 = -1 and RR gives 1 × -1 = -1; flipping RR as well would give +1 and undo its mirroring.
  const float want[] = {1, -1, 1, 1};  // RR's model is mirrored itself and passes it on
  const char* models[] = {"FL", "FR", "RL", "RR"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(wheels[i]->Parent()->Name(), models[i]);
    EXPECT_EQ(Scale(wheels[i]).x, want[i]) << models[i];
    EXPECT_TRUE(engine::Approximately(wheels[i]->GetTransform().LocalPosition(), Vec3(0.0f)));
    // On screen both right-hand wheels are mirrored.
    float worldX = wheels[i]->GetTransform().LossyScale().x;
    EXPECT_EQ(worldX < 0, i == 1 || i == 3) << models[i];
    // The model's renderer is switched off but the object stays active, since the new wheel hangs
    // under it and would vanish with it.
    EXPECT_FALSE(wheels[i]->Parent()->Get<engine::Renderer>()->Enabled());
    EXPECT_FALSE(wheels[i]->Parent()->FindChild("OwnPart")->ActiveSelf());
    EXPECT_TRUE(wheels[i]->ActiveInHierarchy());
  }
  EXPECT_EQ(wheels[0]->Name(), "Wheel_Blade5");
  // The rebuild also writes the chosen wheel back to the record, not only to the scene.
  EXPECT_EQ(Record(0)->SelectedWheel.name, "Wheel_Blade5");
}

// A rebuild replaces the wheels of the one before (a garage that rebuilds all day keeps four);
// the model's own parts stay, hidden.
TEST_F(VisualsTest, ASecondRebuildReplacesTheFirstWheels) {
  engine::SceneObject* car = BareCar(0);
  // The list is copied, not referenced, because CheckWheels replaces the manager's own list; the
  // copied handles then read false once their objects are destroyed.
  auto first = Manager(car).wheels;
  Record(0)->SavedRim_index = 3;
  Manager(car).CheckWheels();
  // The checks look at the state one frame later, so wheels whose removal waits for the frame to
  // finish are not counted as children.
  Frame();
  auto& second = Manager(car).wheels;
  ASSERT_EQ(second.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(first[i]) << "the first set is destroyed";
    EXPECT_EQ(second[i]->Name(), "Wheel_Twin6");
    EXPECT_TRUE(second[i]->ActiveInHierarchy());
    EXPECT_EQ(second[i]->Parent()->ChildCount(), 2u);  // own part + the wheel
    EXPECT_FALSE(second[i]->Parent()->FindChild("OwnPart")->ActiveSelf());
  }
}

TEST_F(VisualsTest, WidthLevelSizesTheRimsAndPicksTheTyre) {
  Record(2)->SavedTireWidth_index = 2;
  engine::SceneObject* car = Spawn(2);
  for (auto& w : Manager(car).wheels) {
    auto* width = w->Get<TireWidth>();
    EXPECT_EQ(width->tireWidth_index, 2);
    // Only y and z shrink, by the same factor, so the rim stays round and keeps its full size
    // along x.
    EXPECT_TRUE(engine::Approximately(width->Rim->GetTransform().LocalScale(), Vec3(1, 0.7878905f, 0.7878905f)));
    for (int level = 0; level < 4; ++level) EXPECT_EQ(width->Width[level]->ActiveSelf(), level == 2);
  }
  // In the garage the tyre follows the width being previewed; the rims follow the record.
  struct Preview : engine::Component, TireWidthPreview {
    int PreviewedTireWidth() const override { return 3; }
  };
  // The record still says 2 while the handler reports 3. Tyre variant 3 together with the rim
  // scale of level 2 therefore proves that the two are read from different sources.
  GarageScreens::purchaseHandler = E().CreateObject("Data_Handler")->Add<Preview>();
  Manager(car).CheckWheels();
  auto* width = Manager(car).wheels[0]->Get<TireWidth>();
  EXPECT_TRUE(width->Width[3]->ActiveSelf());
  EXPECT_FALSE(width->Width[2]->ActiveSelf());
  EXPECT_TRUE(engine::Approximately(width->Rim->GetTransform().LocalScale(), Vec3(1, 0.7878905f, 0.7878905f)));
}

TEST_F(VisualsTest, AWidthLevelOutsideTheScaleLevelsKeepsTheTemplatesRimAndEndsAtTheTyre) {
  Record(1)->SavedTireWidth_index = 7;
  // Cleared before the spawn so that the message found below can only come from this rebuild.
  engine::log::ClearCaptured();
  engine::SceneObject* car = Spawn(1);
  EXPECT_TRUE(engine::log::Contains("tyre width level 7 has no tyre variant"));
  auto* width = Manager(car).wheels[0]->Get<TireWidth>();
  EXPECT_TRUE(engine::Approximately(width->Rim->GetTransform().LocalScale(), Vec3(1.0f)));
}

TEST_F(VisualsTest, ColliderRadiusIsTheLargestHalfExtentOfTheWheelsDrawing) {
  Record(0)->SavedRim_index = 2;  // Wheel_Disc: tyre radius 0.35
  engine::SceneObject* car = Spawn(0);
  auto* controller = car->Get<engine::CarController>();
  ASSERT_TRUE(controller);
  ASSERT_EQ(controller->WheelCount(), 4u);
  for (const auto& w : controller->Wheels()) EXPECT_NEAR(w->Radius(), 0.35f, 1e-4f);
  Record(0)->SavedRim_index = 3;  // Wheel_Twin6: 0.37
  Manager(car).CheckWheels();
  // The second radius must reach the controller that already exists: going from 0.35 to 0.37
  // without a respawn shows that CheckWheels updates the colliders as well as the drawing.
  EXPECT_NEAR(controller->RearRightWheel()->Radius(), 0.37f, 1e-4f);
  EXPECT_EQ(Manager(car).car.Get(), controller);
}

TEST_F(VisualsTest, TyrePatternGoesOnTheSharedTyreMaterial) {
  Record(3)->SavedTire_index = 2;
  // The car itself isn't needed, because the result lands on the handler's material.
  Spawn(3);
  TireSet& tires = Handler().tires;
  EXPECT_EQ(tires.tireMaterial->MainTexture(), tires.TireTextures[2]);
  EXPECT_EQ(tires.tireMaterial->GetTexture(engine::Material::BumpMap), tires.TireNormalMap[2]);
  EXPECT_TRUE(tires.tireMaterial->IsKeywordEnabled("_NORMALMAP"));
  EXPECT_EQ(tires.TireTextures[2]->Name(), "tread_2");
}

TEST_F(VisualsTest, PaintOrVinylFromTheRecord) {
  // Paint: the catalogue's code for BodyColor, and the shown index follows.
  Record(4)->BodyColor = BodyColorValue::Gold;
  // Index 0 disagrees with Gold on purpose. The rebuild paints from BodyColor and corrects the
  // index to 3, so a stale index can't decide the colour.
  Record(4)->SavedColor_index = 0;
  Spawn(4);
  EXPECT_EQ(Entry(4).BodyMaterial->GetColor(), Data_Info_Handler::GetColorFromString(Handler().garageData->GoldColorValue));
  EXPECT_EQ(Entry(4).BodyMaterial->MainTexture(), Entry(4).defaultTexture);
  EXPECT_EQ(Record(4)->SavedColor_index, 3);

  // A vinyl replaces the paint: white, with the vinyl's texture.
  Record(5)->vinylIsApplied = true;
  Record(5)->SavedVinyl_index = 2;
  // Index 8 is a marker: with a vinyl applied the paint path is not taken, so the index must come
  // through unchanged.
  Record(5)->SavedColor_index = 8;
  Spawn(5);
  EXPECT_EQ(Entry(5).BodyMaterial->GetColor(), engine::Color::White);
  EXPECT_EQ(Entry(5).BodyMaterial->MainTexture(), Entry(5).Vinyls[2]);
  EXPECT_EQ(Record(5)->SavedColor_index, 8);
}

TEST_F(VisualsTest, PaintThatCannotApplyLeavesTheBodyAlone) {
  auto body = Entry(3).BodyMaterial;
  struct Case {
    bool vinyl;
    int colour;
  };
  // A vinyl on a car that offers none paints nothing; a colour outside 0..8 neither.
  for (Case c : {Case{true, 5}, Case{false, 9}, Case{false, -1}}) {
    // Magenta and an empty texture are values no successful paint would leave, so finding them
    // again means nothing was written. In the first case colour 5 is valid, which shows that a
    // refused vinyl does not fall back to paint.
    body->SetColor(engine::Color::Magenta);
    body->SetMainTexture(nullptr);
    ASSERT_FALSE(Record(3)->hasVinyls);
    Record(3)->vinylIsApplied = c.vinyl;
    Record(3)->BodyColor = static_cast<BodyColorValue>(c.colour);
    Record(3)->SavedColor_index = 4;
    Record(3)->DataFilesCreated = false;  // each case from a fresh file
    // The file goes too, or the spawn could load values saved by the case before instead of those
    // just set.
    std::filesystem::remove(SaveFile(3));
    engine::SceneObject* car = Spawn(3);
    EXPECT_EQ(body->GetColor(), engine::Color::Magenta) << c.colour;
    EXPECT_FALSE(body->MainTexture());
    EXPECT_EQ(Record(3)->SavedColor_index, 4);
    E().Destroy(car);
    Frame();
  }
}

TEST_F(VisualsTest, SpoilersAndScoopsShowOnlyTheBoughtOne) {
  // Car 2 offers both.
  Record(2)->SpoilerIsApplied = true;
  Record(2)->SavedSpoiler_index = 1;
  Record(2)->SkooperIsApplied = false;
  // The index is valid but the flag is off, so both scoops must stay hidden: the flag decides
  // whether any is shown, the index only which.
  Record(2)->SavedSkooper_index = 1;
  engine::SceneObject* car = Spawn(2);
  auto* parts = car->Get<VehicleCustomization>();
  ASSERT_EQ(parts->Spoilers.size(), 2u);
  ASSERT_EQ(parts->Skoopers.size(), 2u);
  EXPECT_FALSE(parts->Spoilers[0]->ActiveSelf());
  EXPECT_TRUE(parts->Spoilers[1]->ActiveSelf());
  for (auto& s : parts->Skoopers) EXPECT_FALSE(s->ActiveSelf());

  // Car 1 offers no spoilers: its flags are ignored and the models keep their state.
  engine::SceneObject* other = Spawn(1, {6, 0, 0});
  auto* otherParts = other->Get<VehicleCustomization>();
  ASSERT_TRUE(otherParts->Spoilers.empty());
  // Shown first because a car that offers scoops but has none applied would get them hidden; still
  // being visible proves that CheckSkoopers returned without touching them.
  otherParts->Skoopers[0]->Show();
  Record(1)->hasSkoopers = false;
  Record(1)->SkooperIsApplied = false;
  Manager(other).CheckSkoopers();
  EXPECT_TRUE(otherParts->Skoopers[0]->ActiveSelf());
}

TEST_F(VisualsTest, AnIndexOutsideItsListEndsTheRebuildThere) {
  Record(2)->SpoilerIsApplied = true;
  Record(2)->SavedSpoiler_index = 9;
  Record(2)->SkooperIsApplied = true;
  // The scoop and rim colour settings are valid, so their absence below comes from the rebuild
  // stopping at the spoiler and not from their own values.
  Record(2)->SavedSkooper_index = 0;
  Record(2)->SavedRimColor_index = 3;
  Entry(2).RimMaterial->SetColor(engine::Color::Cyan);
  engine::log::ClearCaptured();
  engine::SceneObject* car = Spawn(2);
  EXPECT_TRUE(engine::log::Contains("spoiler index 9 is outside its list (2 entries)"));
  auto* parts = car->Get<VehicleCustomization>();
  EXPECT_FALSE(parts->Skoopers[0]->ActiveSelf());                      // scoops come after: not shown
  EXPECT_EQ(Entry(2).RimMaterial->GetColor(), engine::Color::Cyan);    // nor is the rim colour
  EXPECT_EQ(Manager(car).wheels.size(), 4u);                           // the wheels came first

  // With six entries, 6 is the first index past the end, so this also catches a bound check that
  // is off by one. The wheels come first in the rebuild, and the failure leaves the list empty.
  Record(0)->SavedRim_index = 6;  // six wheels: 0..5
  engine::log::ClearCaptured();
  engine::SceneObject* noWheels = Spawn(0, {8, 0, 0});
  EXPECT_TRUE(engine::log::Contains("rim index 6 is outside its list (6 entries)"));
  EXPECT_TRUE(Manager(noWheels).wheels.empty());
}

TEST_F(VisualsTest, RimColourFromTheRecord) {
  Record(6)->SavedRimColor_index = 3;
  engine::SceneObject* car = Spawn(6);
  // Rim colour 3 resolves to the same catalogue gold as body colour index 3.
  EXPECT_EQ(Entry(6).RimMaterial->GetColor(), Data_Info_Handler::GetColorFromString(Handler().garageData->GoldColorValue));
  Entry(6).RimMaterial->SetColor(engine::Color::Cyan);
  Record(6)->SavedRimColor_index = 12;
  // Called directly because the record changed after the spawn. Index 12 names no colour, so the
  // cyan marker must survive.
  Manager(car).CheckRimsColor();
  EXPECT_EQ(Entry(6).RimMaterial->GetColor(), engine::Color::Cyan);
}

TEST_F(VisualsTest, AWheelReadFromAFileHasNoEffect) {
  VehicleData saved = *Record(7);
  // The copy is marked as already having its file, and only the copy is changed. Whatever the live
  // record shows later must have come through the file written below.
  saved.DataFilesCreated = true;
  saved.SavedRim_index = 1;
  auto json = engine::ParseJson(RecordToJson(saved));
  (*json)["SelectedWheel"] = {{"template", "Wheel_Steel8"}};
  std::string text = engine::DumpCompact(*json);
  // The file has to be in place before the spawn, which is when it is read.
  WriteBytes(SaveFile(7), engine::WriteNrbfString(text));
  engine::SceneObject* car = Spawn(7);
  // The file's rim index 1 does take effect and gives Wheel_Mesh10, while the wheel named in the
  // file is overwritten by the one the rebuild picks from that index.
  EXPECT_EQ(Record(7)->SelectedWheel.name, "Wheel_Mesh10");
  EXPECT_EQ(Manager(car).wheels[0]->Name(), "Wheel_Mesh10");
}

TEST_F(VisualsTest, LightsWhenACarIsEnabled) {
  engine::SceneObject* driving = Spawn(0);
  auto* lights = driving->Get<Vehicle_Elements>();
  EXPECT_EQ(Vehicle_Elements::instance.Get(), lights);
  EXPECT_FALSE(lights->FrontLights->ActiveSelf());
  EXPECT_FALSE(lights->InnerLight->ActiveSelf());
  EXPECT_FALSE(lights->Front_Flares->ActiveSelf());  // no menu: a driving scene
  lights->EnableFrontLights();
  EXPECT_TRUE(lights->FrontLights->ActiveInHierarchy());
  lights->DisableFrontLights();
  EXPECT_FALSE(lights->FrontLights->ActiveSelf());

  // A plain component is enough, as the flares depend on a menu controller being present. It must
  // be set before the spawn because the choice is made when the car is enabled.
  GarageScreens::menuController = E().CreateObject("Manu_Handler")->Add<engine::Component>();
  engine::SceneObject* garage = Spawn(1, {6, 0, 0});
  EXPECT_TRUE(garage->Get<Vehicle_Elements>()->Front_Flares->ActiveSelf());
  // The shared instance follows the car enabled last, even though the first car still exists.
  EXPECT_EQ(Vehicle_Elements::instance.Get(), garage->Get<Vehicle_Elements>());
}

}  // namespace
}  // namespace backlot::test
