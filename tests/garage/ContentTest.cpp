// The shipped garage content, its templates, the bad-file messages and the catalogue holder.
#include "GarageTestUtil.h"

#include "content/Scenes.h"
#include "garage/TireWidth.h"
#include "garage/VehicleCustomization.h"
#include "garage/Vehicle_Elements.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/system/Application.h"
#include "platform/vehicle/CarController.h"

#include <fmt/format.h>

#include <cstring>
#include <set>

namespace backlot::test {
namespace {

using content::cars::GarageContent;
using content::cars::ParseGarageContent;
using content::cars::ShippedCarsJson;
using content::cars::LoadedContent;
using content::cars::ShippedGarageJson;
using content::cars::ShippedWheelsJson;

// Besides parsing, this holds the shipped cars to being distinct: a value shared by two cars makes
// its set smaller than the car list.
TEST(GarageContentFiles, ShippedContentReadsAndTheCarsDiffer) {
  std::string error;
  auto parsed = ParseGarageContent(ShippedGarageJson(), ShippedWheelsJson(), ShippedCarsJson(), &error);
  ASSERT_TRUE(parsed) << error;
  const GarageContent& c = *parsed;
  ASSERT_GE(c.cars.size(), 8u);
  ASSERT_GE(c.wheels.size(), 6u);
  EXPECT_EQ(c.tires.size(), 4u);
  EXPECT_EQ(c.cars[0].record.price, 0);
  std::set<std::string> names, makers, records, shapes;
  std::set<int> classes, speeds;
  // Each pair has a slot for false and one for true, so the final check needs at least one car
  // with and one without each kind of part.
  bool vinyls[2] = {}, spoilers[2] = {}, scoops[2] = {};
  for (const auto& car : c.cars) {
    names.insert(car.record.VehicleName);
    makers.insert(car.record.CompanyName);
    records.insert(car.record.name);
    shapes.insert(car.look.style);
    classes.insert(static_cast<int>(car.record.Class));
    speeds.insert(car.record.TopSpeed);
    // The three flags are independent indexes: a car with vinyls but no spoilers marks vinyls[1]
    // and spoilers[0].
    vinyls[car.record.hasVinyls] = spoilers[car.record.hasSpoilers] = scoops[car.record.hasSkoopers] = true;
    // The top speed stands in the file twice, in the record and in the tuning, and the two must
    // agree for the car to drive as listed.
    EXPECT_EQ(car.tuning.maxSpeed, static_cast<float>(car.record.TopSpeed));
    EXPECT_FALSE(car.record.DataFilesCreated) << "the first activation of a run creates the file";
  }
  EXPECT_EQ(names.size(), c.cars.size());
  EXPECT_EQ(makers.size(), c.cars.size());
  EXPECT_EQ(records.size(), c.cars.size());
  EXPECT_EQ(speeds.size(), c.cars.size());
  EXPECT_EQ(shapes.size(), c.cars.size());
  // The classes are shared between cars, so here the count is of distinct values in use, not one
  // per car.
  EXPECT_EQ(classes.size(), 3u);
  EXPECT_TRUE(vinyls[0] && vinyls[1] && spoilers[0] && spoilers[1] && scoops[0] && scoops[1]);
  EXPECT_EQ(LoadedContent().cars.size(), c.cars.size());
}

// Each fault is named with its file, its entry and its member.
TEST(GarageContentFiles, BadFilesSayWhatIsWrongAndWhere) {
  // One edit to one shipped file. The text in from must match the file exactly, spaces and line
  // breaks included, and message need only be a part of the error.
  struct Case {
    const char* from;  // text in the shipped file to replace
    const char* to;
    int file;          // 0 garage.json, 1 wheels.json, 2 cars.json
    const char* message;
  };
  // Some from texts carry neighbouring members to pin the edit to one car: "Class": "B" might
  // occur elsewhere, but together with the price 300 it is meant to hit Marlin. Editing the
  // shipped files can therefore mean editing these rows.
  const Case cases[] = {
      {"\"PathName\": \"GarageData\"", "\"PathName\": \"../up\"", 0, "garage.json: member 'PathName' must be a plain folder name"},
      {"\"Gold\": \"C9A23B\"", "\"Gold\": \"#C9A23B\"", 0, "garage.json: colors: member 'Gold'"},
      {"\"tread_2\"", "\"tread_9\"", 0, "garage.json: tyre pattern 2: member 'pattern' names no texture generator"},
      {"\"rimRadius\": 0.24", "\"rimRadius\": 0.5", 1, "wheels.json: wheel 2: member 'rimRadius' must be smaller"},
      {"[0.20, 0.23, 0.26, 0.29]", "[0.20, 0.23]", 1, "wheels.json: member 'tireWidths' must be a list of 4 numbers (m)"},
      {"\"name\": \"Brisa\"", "\"name\": \"Pippa\"", 2, "cars.json: car 1 ('Pippa'): member 'record' name 'Pippa' is used"},
      {"\"TopSpeed\": 195", "\"TopSpeed\": \"fast\"", 2, "cars.json: car 2 ('Marlin'): record: member 'TopSpeed' must be a whole number"},
      {"\"Class\": \"B\", \"price\": 300", "\"Class\": \"D\", \"price\": 300", 2, "car 2 ('Marlin'): record: member 'Class' names no member: 'D'"},
      {"\"price\": 0,", "\"price\": 10,", 2, "cars.json: car 0 ('Pippa'): member 'record' price of car 0 must be 0"},
      {"\"minEngineRPM\": 850, \"maxEngineRPM\": 6800", "\"minEngineRPM\": 850, \"maxEngineRPM\": 600", 2, "car 0 ('Pippa'): tuning: member 'maxEngineRPM'"},
      {"\"drivenWheels\": \"Front\", \"downForce\": 8", "\"drivenWheels\": \"Both\", \"downForce\": 8", 2, "car 0 ('Pippa'): tuning: member 'drivenWheels' must be one of Front, Rear, All (it is 'Both')"},
      {"\"doors\": 2 },\n      \"vinyls\": [\n        { \"generator\": \"stripes\"", "\"dors\": 2 },\n      \"vinyls\": [\n        { \"generator\": \"stripes\"", 2, "car 0 ('Pippa'): look: member 'dors' is not a known member"},
      {"\"spoilers\": [\"lip\", \"wing\"],\n      \"scoops\": []", "\"spoilers\": [\"lip\", \"fin\"],\n      \"scoops\": []", 2, "member 'spoilers' entry 1 names no known kind: 'fin'"},
      {"\"SavedRim_index\": 5, \"SavedTire_index\": 2", "\"SavedRim_index\": 6, \"SavedTire_index\": 2", 2, "car 3 ('Thorne'): record: member 'SavedRim_index' is 6, outside its list of 6"},
      {"\"cars\": [", "\"cars\": [[", 2, "cars.json: not valid JSON"},
      // Kinds the builders switch on, and lists given as objects.
      {"\"style\": \"turbine\"", "\"style\": \"wire\"", 1, "wheels.json: wheel 4: member 'style' must be one of spokes, disc, twin, turbine, steel (it is 'wire')"},
      {"\"scoops\": [\"flat\"]", "\"scoops\": [\"flat\", \"snorkel\"]", 2, "car 1 ('Brisa'): member 'scoops' entry 1 names no known kind: 'snorkel' (flat, tall, twin)"},
      {"\"spoilers\": [],\n      \"scoops\": [\"flat\"]", "\"spoilers\": {},\n      \"scoops\": [\"flat\"]", 2, "car 1 ('Brisa'): member 'spoilers' must be a list, not object"},
      {"\"wheels\": [", "\"whels\": [", 1, "wheels.json: member 'whels' is not a known member"},
      {"\"mass\": 1050", "\"mass\": 50", 2, "car 0 ('Pippa'): tuning: member 'mass' must lie between 300 and 5000 kg (it is 50)"},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so that one fault cannot hide or cause the next.
    std::string files[3] = {std::string(ShippedGarageJson()), std::string(ShippedWheelsJson()), std::string(ShippedCarsJson())};
    size_t at = files[c.file].find(c.from);
    // Without this stop, a row that no longer matches the shipped text would have nothing to
    // replace.
    ASSERT_NE(at, std::string::npos) << c.from;
    // Only the first match is replaced, so a row whose text occurs more than once breaks the
    // earliest entry, as "price": 0 does for car 0.
    files[c.file].replace(at, std::strlen(c.from), c.to);
    std::string error;
    EXPECT_FALSE(ParseGarageContent(files[0], files[1], files[2], &error)) << c.to;
    // A refusal alone is not enough: a file rejected for some other reason would lack the expected
    // text and fail here.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
  }
}

class TemplateTest : public GarageTest {};

// Checks the templates by path and by index, so renaming a child object or reordering the wheels
// in the builder shows up here.
TEST_F(TemplateTest, EveryCarIsAWholeCar) {
  const GarageContent& content = LoadedContent();
  for (size_t i = 0; i < content.cars.size(); ++i) {
    engine::SceneObject* car = E().Prototype("Car_" + std::to_string(i));
    ASSERT_TRUE(car) << i;
    for (const char* part : {"Body/Shell", "Body/Cabin/Windshield", "Body/FrontBumper", "Body/RearBumper", "Body/Hood/Panel",
                             "Body/Trunk/Panel", "Body/Door_FL/Panel", "Body/Door_FR/Panel", "Lights/Front_Flares",
                             "Lights/Rare_Flares", "Lights/FrontLights", "Lights/InnerLight", "Wheels/FrontLeftWheel",
                             "Wheels/RearRightWheel", "Spoilers"})
      EXPECT_TRUE(car->FindChild(part)) << "Car_" << i << " lacks " << part;
    // Rear doors exist exactly when the look asks for four; a car with two must have no Door_RL at
    // all.
    EXPECT_EQ(car->FindChild("Body/Door_RL") != nullptr, content.cars[i].look.doors == 4);
    auto* controller = car->Get<engine::CarController>();
    ASSERT_TRUE(controller);
    // A template is never enabled, so its controller has not collected its wheels yet.
    auto colliders = car->GetAllInChildren<engine::CarWheel>(true);
    // Stop here on a wrong count, since the loop below indexes four entries.
    ASSERT_EQ(colliders.size(), 4u);
    for (size_t w = 0; w < 4; ++w) {
      // The wheels must come in the numeric order of WheelPosition, 0 to 3, because the list index
      // is compared with the enum value.
      EXPECT_EQ(colliders[w]->position, static_cast<engine::WheelPosition>(w));
      ASSERT_TRUE(colliders[w]->model) << "Car_" << i << " wheel " << w;
      auto& t = colliders[w]->model->GetTransform();
      // Both sides are booleans, so this checks each side of the car: a model at positive x needs
      // a negative x scale, and one at negative x must not have it.
      EXPECT_EQ(t.LocalScale().x < 0, t.LocalPosition().x > 0) << "right-hand wheel models are mirrored";
    }
    auto* parts = car->Get<VehicleCustomization>();
    // One object for each entry in the content, so an index into the car's list also fits the list
    // of built parts.
    EXPECT_EQ(parts->Spoilers.size(), content.cars[i].spoilers.size());
    EXPECT_EQ(parts->Skoopers.size(), content.cars[i].scoops.size());
    // Spoilers start switched off, so a fresh copy of the template shows none until one is chosen.
    for (auto& s : parts->Spoilers) EXPECT_FALSE(s->ActiveSelf());
    ASSERT_TRUE(car->Get<Vehicle_Elements>());
    EXPECT_TRUE(car->Get<Vehicle_Elements>()->Rare_Flares);
    // Template i must carry record i; a shift between the two would show one car with the data of
    // another.
    EXPECT_EQ(car->Get<VehicleDataManager>()->data, Record(static_cast<int>(i)));
  }
}

TEST_F(TemplateTest, EveryWheelHasARimAndFourTyreWidths) {
  std::set<std::string> designs;
  for (const auto& w : Handler().garageData->wheels) {
    engine::SceneObject* proto = E().Prototype(w.wheel.name);
    ASSERT_TRUE(proto) << w.wheel.name;
    auto* width = proto->Get<TireWidth>();
    ASSERT_TRUE(width);
    ASSERT_TRUE(width->Rim);
    ASSERT_EQ(width->Width.size(), 4u);
    // Starting from 0 also makes the narrowest variant prove that it has some width.
    float last = 0;
    for (auto& variant : width->Width) {
      // Measured on the mesh bounds along x, the axle direction, so equal or shrinking levels fail
      // whatever the variants are called.
      float x = variant->Get<engine::Renderer>()->WorldBounds().extents.x;
      EXPECT_GT(x, last) << "each level is wider";
      last = x;
    }
    // A text signature of the rim: the name, y angle and y scale of each child in order. A child
    // turned 72 degrees at scale 0.5 adds its name and then "72.00,0.50;".
    std::string design;
    for (size_t k = 0; k < width->Rim->ChildCount(); ++k) {
      auto& t = width->Rim->Child(k)->GetTransform();
      // Two decimals absorb float noise, but they also make rims that differ by less than that
      // count as the same design.
      design += fmt::format("{}:{:.2f},{:.2f};", width->Rim->Child(k)->Name(), t.LocalEulerAngles().y, t.LocalScale().y);
    }
    designs.insert(design);
  }
  EXPECT_GE(Handler().garageData->wheels.size(), 6u);
  // Equal signatures collapse in the set, so a full-sized set means no two wheels share a rim.
  EXPECT_EQ(designs.size(), Handler().garageData->wheels.size()) << "every rim design differs";
}

TEST_F(TemplateTest, TheCatalogueHoldsTheCarsWheelsAndNineCodes) {
  const GarageData& g = *Handler().garageData;
  EXPECT_EQ(g.Cars.size(), LoadedContent().cars.size());
  EXPECT_EQ(g.Cars[3].name, "Car_3");
  // Valid indexes run from 0 to 8. The ASSERT comes before the dereference, and index 9 below must
  // give an empty result instead of reading past the end.
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(g.ColorCode(i));
    EXPECT_NO_THROW(Data_Info_Handler::GetColorFromString(*g.ColorCode(i)));
  }
  EXPECT_FALSE(g.ColorCode(9));
  // The container and the catalogue are separate lists used with the same car index, so their
  // lengths must match.
  EXPECT_EQ(Vehicles_Data_Container::instance->vehicle.size(), g.Cars.size());
  EXPECT_EQ(Handler().tires.TireTextures.size(), 4u);
  for (const Vehicle& v : Vehicles_Data_Container::instance->vehicle) {
    // The icon is held by name, so a misspelt one would only show when the texture is looked up.
    EXPECT_TRUE(E().GetService<engine::Textures>().Has(v.icon_PNG));
    EXPECT_TRUE(v.BodyMaterial && v.RimMaterial);
  }
}

// The real scenes: the holder is built once, whichever scene comes first, and kept.
class HolderTest : public GarageTest {
 protected:
  // The base fixture is set up first. The two service results are dropped because only the request
  // matters, and the scenes are registered before a test loads one by name.
  void SetUp() override {
    GarageTest::SetUp();
    E().GetService<engine::Input>();
    E().GetService<engine::Application>();
    content::RegisterScenes(E());
  }
  // Counts by name, since a plain Find returns one object and would not reveal a second holder.
  size_t Holders() { return E().FindAll("Data_Info_Handler").size(); }
};

TEST_F(HolderTest, TheHolderExistsOnceAcrossSceneChanges) {
  // The fixture scene built one; a scene change keeps it, and no scene adds another.
  engine::SceneObject* first = E().Find("Data_Info_Handler");
  // The main menu comes up three times and follows different scenes, so both a first load and a
  // return to a scene are covered.
  for (std::string_view scene : {content::kMainMenuScene, content::kCityScene, content::kMainMenuScene,
                                 content::kParkingScene, content::kStuntsScene, content::kMainMenuScene}) {
    E().LoadScene(scene);
    // Run a frame after each load before looking at the scene's objects.
    Frame();
    EXPECT_EQ(Holders(), 1u) << scene;
    // A count of one could also mean the holder was replaced; comparing with the first pointer
    // checks that it was kept.
    EXPECT_EQ(E().Find("Data_Info_Handler"), first) << scene;
    EXPECT_EQ(E().FindAll("Vehicles_Data_Container").size(), 1u);
    EXPECT_TRUE(Vehicles_Data_Container::instance);
  }
}

TEST_F(HolderTest, ADeveloperStartSceneGetsTheHolderToo) {
  // Remove the fixture's holder so the next scene has to build its own; the frame lets the
  // destruction finish, and the count of 0 confirms it.
  E().Destroy(E().Find("Data_Info_Handler"));
  Frame();
  ASSERT_EQ(Holders(), 0u);
  E().LoadScene("TestSplash_City");
  Frame();
  // The loaded name is not the scene that ends up active: "TestSplash_City" leads on to the city
  // scene.
  ASSERT_EQ(E().ActiveSceneName(), content::kCityScene);
  EXPECT_EQ(Holders(), 1u);
  EXPECT_TRUE(Data_Info_Handler::instance);
  // Going on to the main menu must find the holder built by the city scene and not add another.
  E().LoadScene(content::kMainMenuScene);
  Frame();
  EXPECT_EQ(Holders(), 1u);
}

}  // namespace
}  // namespace backlot::test
