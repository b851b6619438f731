// The naming contract of the shipped content: an object that a component field references carries
// the field's name, and the entries of a list field are numbered after it (`Missions` holds
// Mission_0, Mission_1, ...; `Width` holds Width_0, ...). Every registered scene is started
// headless and walked, and so is every car and wheel template, so a new scene cannot drift.
#include "app/Game.h"
#include "content/cars/CarContent.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace backlot {
namespace {

namespace fs = std::filesystem;

// Fields outside the contract, each with its reason. "*": every field of the class.
struct Exception {
  // Compared with the component's TypeName() by exact text, so a row whose class or field is
  // spelled differently matches nothing and the reference is checked as usual.
  std::string_view type;
  std::string_view field;
  // Kept for the reader of the table: the check itself never reads it.
  std::string_view reason;
};
// Rows are tried one by one and their order doesn't matter. A "*" row lifts the contract for the
// whole class, so a field added to that class later goes unchecked too; naming single fields keeps
// the rest of the class under the check.
constexpr Exception kExceptions[] = {
    {"VehicleDashboard", "*", "the vehicle package names its own labels; its rev bar is the speed gauge's RpmMeter"},
    {"VehicleCamera", "*", "the vehicle package names its camera rig (HoodCamera, CinematicCameraSystem)"},
    {"MobileControls", "*", "the vehicle package names its on-screen pads after what they do"},
    {"CarWheel", "model", "a wheel model is named after its corner (FrontLeftWheel, ...)"},
    {"CarEngineSound", "source", "the engine's voice is the car's EngineSound object"},
    {"CarAudioMixer", "audioSource", "collected at run time: every sound in the car's hierarchy"},
    {"VehicleDataManager", "wheels", "wheel instances keep their wheel template's name"},
    {"RotatingBillboardScript", "AdvertisementParts", "a billboard's parts are its slats, Slat_0 left to right"},
    {"ColorLerp_WithTime", "ToChangeColors", "the faded texts keep their own names (a title, a button's caption)"},
    {"ImageLookAt", "player", "found at run time: the player's car"},
    {"ParkourMission", "MissionStartPosition", "a course's start is Course_N/StartPoint, as the playtests name it"},
    {"ParkourMission", "CheckPoints", "a course's checkpoints are Checkpoint_N_K, numbered by course and place"},
    {"SpeedCameraTrigger", "Parent", "the whole camera is numbered, SpeedCamera_N, as the playtests name it"},
    {"CheckPoint_Stunts", "DestinationTrigger", "every checkpoint measures to its course's FinishLine"},
    {"Garage_Customization", "AllVisualsBtn_Tick", "an option's mark is the Tick under its button (ApplyBodyVisuals_1/Tick)"},
    {"Garage_Customization", "AllColorBtn_Tick", "an option's mark is the Tick under its button (ApplyBodyPaint_7/Tick)"},
    {"Garage_Customization", "AllRimColorBtn_Tick", "an option's mark is the Tick under its button (ApplyRimPaint_2/Tick)"},
    {"Garage_Customization", "AllRimsBtn_Tick", "an option's mark is the Tick under its button (ApplyWheels_2/Tick)"},
    {"Garage_Customization", "AllTiresBtn_Tick", "an option's mark is the Tick under its button (ApplyTire_1/Tick)"},
    {"Garage_Customization", "AllSpoilerBtn_Tick", "an option's mark is the Tick under its button (ApplySpoiler_0/Tick)"},
    {"Garage_Customization", "AllSkooperBtn_Tick", "an option's mark is the Tick under its button (ApplySkoopers_0/Tick)"},
    {"Garage_Customization", "VehicleButtonTicks", "a car's mark is the Tick under its list button (SelectVehicle_3/Tick)"},
    {"CarOptionButtons", "*", "the option buttons keep their handlers' names (ApplySpoiler_2) and their Picture"},
    {"VehicleSelection", "Vehicles", "the showroom's cars keep their templates' names, Car_0 .. Car_7"},
    {"VehicleSelection", "CurrentActiveVehicle", "the car on show is one of the showroom's Car_N"},
    {"UltimateGarageCam", "MainTarget", "the garage camera looks at the menu's focus points (vehicle, rims, ...)"},
    {"DragMouseOrbitAutomated", "target", "the car-unlocked camera circles the menu's `vehicle` focus point"},
    {"CanvasGarage_3D", "camera", "the part buttons follow the car through the garage's camera, GarageCam"},
    {"CanvasGarage_3D", "target", "set by the car on show: a ButtonPoint on one of its opening parts"},
    {"Canvas3D_Trigger", "button", "a zone shows one of the part buttons (leftDoorButton, ...)"},
    {"Canvas3D_Trigger", "vehicleSelection", "the garage's car browser, VehicleSelection"},
    {"DoorsHandler", "vehicleSelection", "the garage's car browser, VehicleSelection"},
    {"VehicleParts", "leftDoor", "a car's opening parts are Door_FL, Door_FR, Hood and Trunk; buttons follow their ButtonPoint"},
    {"VehicleParts", "rightDoor", "as leftDoor"},
    {"VehicleParts", "hood", "as leftDoor"},
    {"VehicleParts", "trunk", "as leftDoor"},
    {"VehicleParts", "leftDoorModel", "the swinging part itself: Door_FL"},
    {"VehicleParts", "rightDoorModel", "the swinging part itself: Door_FR"},
    {"VehicleParts", "hoodModel", "the swinging part itself: Hood"},
    {"VehicleParts", "trunkModel", "the swinging part itself: Trunk"},
    {"RagdollConverter", "Pedestrian", "each converter turns its own numbered pedestrian, Pedestrian_N"},
    {"City_Optimisation", "CityBlock", "each district's detail is numbered, CityBlock_N, shown by its CullZone_N_K"},
};

// Tells whether a field is outside the contract. Type and field must match in the same row:
// `target` is excepted for CanvasGarage_3D and for DragMouseOrbitAutomated, but a `target` field
// of a class without such a row is still checked.
bool Excepted(std::string_view type, std::string_view field) {
  for (const Exception& e : kExceptions)
    if (e.type == type && (e.field == "*" || e.field == field)) return true;
  return false;
}

// What a list entry must be called: the field's name, or the name without its plural "s",
// followed by "_" and the entry's position.
bool ListEntryNamed(std::string_view name, std::string_view field, size_t index) {
  // The position is written plainly, counted from 0 and without padding: entry 10 ends in _10, and
  // _010 would be a breach.
  const std::string suffix = "_" + std::to_string(index);
  auto stemmed = [&](std::string_view stem) { return name == std::string(stem) + suffix; };
  // The full field name is tried first, so `Missions` accepts Missions_0 as well as Mission_0, and
  // `Width` accepts Width_0.
  if (stemmed(field)) return true;
  // Exactly one trailing "s" is dropped, with no other plural rule: `Parts` at index 2 accepts
  // Part_2, while a field `Boxes` would accept Boxe_0 and not Box_0. The length test keeps a field
  // called just "s" from shrinking to an empty stem, which would let "_0" through.
  return field.size() > 1 && field.back() == 's' && stemmed(field.substr(0, field.size() - 1));
}

// Every breach under `root`, as "<object path>: <Type>.<field> -> <name>"; `checked` counts the
// references looked at.
void CollectBreaches(const engine::SceneObject& root, std::vector<std::string>& out, int* checked = nullptr) {
  for (const auto& c : root.Components()) {
    // A fresh list for each component, so that references gathered from one are not reported again
    // under the next one's type.
    engine::ReferenceList refs;
    c->ListReferences(refs);
    for (const engine::ReferenceField& f : refs.Fields()) {
      // Excepted fields leave before the count, so `checked` covers only references that the
      // contract really judged.
      if (Excepted(c->TypeName(), f.name)) continue;
      // The index is the place in the field's own list. An empty entry is skipped below but still
      // uses up its number: in a list of nothing followed by one object, that object must end in
      // _1.
      for (size_t i = 0; i < f.objects.size(); ++i) {
        const engine::SceneObject* o = f.objects[i];
        // Empty, a component beside it on its own object, or the spawned player's car (the
        // contract calls it PlayerCar, whatever field holds it).
        if (!o || o == &root || o->Name() == "PlayerCar") continue;
        // Counted whether or not the name is right, so a caller can tell a clean walk from one
        // that found nothing to look at.
        if (checked) ++*checked;
        // A single reference must match the field's name to the letter; the numbered and singular
        // forms are for list fields only.
        const bool ok = f.list ? ListEntryNamed(o->Name(), f.name, i) : o->Name() == f.name;
        if (!ok)
          out.push_back(fmt::format("{}: {}.{}{} -> {}", root.Path(), c->TypeName(), f.name,
                                    f.list ? fmt::format("[{}]", i) : std::string(), o->Name()));
      }
    }
  }
  // Goes down the whole hierarchy, each object before its children. Breaches are appended to
  // `out`, which is never cleared here, so one vector can gather several roots.
  for (size_t i = 0; i < root.ChildCount(); ++i) CollectBreaches(*root.Child(i), out, checked);
}

// Each entry starts on its own indented line, and an empty list gives an empty string.
std::string Lines(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += "\n  " + l;
  return s;
}

class Naming : public ::testing::Test {
 protected:
  void TearDown() override { game_.reset(); }
  // Replaces the running game with a new one set up on `scene`, but doesn't boot it: a test that
  // needs live objects calls Boot() and Run() itself. The returned reference belongs to game_ and
  // dangles after the next StartGame.
  engine::Engine& StartGame(const std::string& scene) {
    // The old game goes first, so it is no longer alive when its data folder is deleted.
    game_.reset();
    fs::remove_all(dir_.Path());  // each game starts from an empty data folder
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = scene;
    game_ = std::make_unique<Game>(o);
    std::string error;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value; after a failed setup the test goes on.
    EXPECT_TRUE(game_->Setup(&error)) << error;
    return game_->GetEngine();
  }
  // Steps whole frames of 1/60 s and cuts off any remainder: 0.5 s is 30 frames, 0.1 s is 6.
  void Run(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) game_->Frame(1.0 / 60.0);
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_naming"};
  std::unique_ptr<Game> game_;
};

// Half a second in: the parking car is spawned and its sounds collected; the splash is still up.
TEST_F(Naming, EveryReferencedObjectOfEveryShippedSceneCarriesItsFieldsName) {
  // Held as a copy, since the loop below destroys the game that gave the names.
  const std::vector<std::string> scenes = StartGame("Splash").SceneNames();
  ASSERT_GE(scenes.size(), 5u);
  int checked = 0;
  for (const std::string& scene : scenes) {
    SCOPED_TRACE(scene);
    engine::Engine& e = StartGame(scene);
    game_->Boot();
    Run(0.5);
    std::vector<std::string> breaches;
    // Walks each loaded scene, not just the active one.
    for (engine::Scene* s : e.LoadedScenes())
      for (const auto& root : s->Roots()) CollectBreaches(*root, breaches, &checked);
    EXPECT_TRUE(breaches.empty()) << "in " << e.ActiveSceneName() << ":" << Lines(breaches);
  }
  // The total over all scenes; without it, a walk that reached no references would pass with no
  // breaches.
  EXPECT_GT(checked, 100) << "the walk found the scenes' references";
}

TEST_F(Naming, EveryCarAndWheelTemplateNamesItsReferencedParts) {
  engine::Engine& e = StartGame("Splash");
  const content::cars::GarageContent& content = content::cars::LoadedContent();
  ASSERT_FALSE(content.cars.empty());
  std::vector<std::string> names;
  for (const auto& car : content.cars) names.push_back(car.templateName);
  for (const auto& wheel : content.wheels) names.push_back(wheel.templateName);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A missing template ends the test here, so the names after it are not checked in that run.
    engine::SceneObject* prototype = e.Prototype(name);
    ASSERT_NE(prototype, nullptr);
    std::vector<std::string> breaches;
    int checked = 0;
    CollectBreaches(*prototype, breaches, &checked);
    EXPECT_TRUE(breaches.empty()) << Lines(breaches);
    // Counted afresh for each template, so one without a single checked reference fails even when
    // the others have plenty.
    EXPECT_GT(checked, 0);
  }
}

// The check itself: a renamed start point and a list entry out of its place are both found.
TEST_F(Naming, ARenamedObjectOrAMisnumberedEntryIsABreach) {
  engine::Engine& e = StartGame("Gameplay_Parking");
  game_->Boot();
  Run(0.1);
  engine::SceneObject* manager = e.Find("Parking_Missions_Manager");
  engine::SceneObject* mission = e.Find("Mission_0");
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(mission, nullptr);
  std::vector<std::string> breaches;
  CollectBreaches(*mission, breaches);
  // The mission must start out clean: the exact comparison after the rename then sees that one
  // breach and nothing left over.
  ASSERT_TRUE(breaches.empty()) << Lines(breaches);

  // Only the name changes; the mission's field still points to the same object, which is what the
  // walk compares.
  mission->FindChild("MissionStartPosition")->SetName("StartPoint");
  CollectBreaches(*mission, breaches);
  EXPECT_EQ(breaches, std::vector<std::string>{"Missions/Mission_0: ParkingMission_Handler.MissionStartPosition -> StartPoint"});

  // The walk only appends, so the start point's breach has to be removed before the next exact
  // comparison.
  breaches.clear();
  // The object stays first in the manager's list, where Mission_0 or Missions_0 would do. The
  // breach is therefore found by walking the manager that holds the list, not the renamed mission.
  mission->SetName("Mission_5");
  CollectBreaches(*manager, breaches);
  EXPECT_EQ(breaches, std::vector<std::string>{"Parking_Missions_Manager: Parking_Missions_Manager.Missions[0] -> Mission_5"});
}

}  // namespace
}  // namespace backlot
