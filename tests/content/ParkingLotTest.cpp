// The parking lot's dressing: every mission's lot holds its whole drive, no two lots meet, nothing
// solid of the dressing stands inside a lot, each target bay is painted on the surface it stands
// on (a deck included), and parked cars repeat from run to run.
#include "app/Game.h"
#include "content/ParkingLot.h"
#include "content/ParkingMissions.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace backlot {
namespace {

namespace fs = std::filesystem;
using content::LotArea;

bool Inside(const LotArea& a, float x, float z, float margin) {
  return x >= a.minX + margin && x <= a.maxX - margin && z >= a.minZ + margin && z <= a.maxZ - margin;
}

TEST(ParkingLotAreas, HoldEachMissionsDriveAndNeverMeet) {
  const auto& missions = content::LoadedParkingMissions();
  ASSERT_FALSE(missions.empty());
  const std::vector<LotArea> lots = content::LotAreas(missions);
  ASSERT_EQ(lots.size(), missions.size());
  for (size_t i = 0; i < missions.size(); ++i) {
    const auto& m = missions[i];
    SCOPED_TRACE(m.name);
    const LotArea& a = lots[i];
    EXPECT_TRUE(Inside(a, m.startPosition.x, m.startPosition.z, 8.0f)) << "room around the start";
    const float halfW = m.spotSize.x * 0.5f, halfL = m.spotSize.z * 0.5f;  // the bays all run along z
    EXPECT_TRUE(m.spotPosition.x - halfW - 8.0f >= a.minX && m.spotPosition.x + halfW + 8.0f <= a.maxX) << "room beside the bay";
    EXPECT_TRUE(m.spotPosition.z - halfL - 17.0f >= a.minZ && m.spotPosition.z + halfL + 17.0f <= a.maxZ)
        << "room for the lead-in at either end";
    for (const auto& ob : m.obstacles) EXPECT_TRUE(Inside(a, ob.position.x, ob.position.z, 1.0f));
  }
  // The open lot leaves a straight run of well over 120 m ahead of its start (a car flat out for
  // 12 s at the parking tuning's 40 km/h covers about 130 m).
  EXPECT_GT(lots[0].maxZ - missions[0].startPosition.z, 140.0f);
  for (size_t i = 0; i < lots.size(); ++i)
    for (size_t k = i + 1; k < lots.size(); ++k) {
      const bool apart = lots[i].maxX <= lots[k].minX || lots[k].maxX <= lots[i].minX || lots[i].maxZ <= lots[k].minZ ||
                         lots[k].maxZ <= lots[i].minZ;
      EXPECT_TRUE(apart) << "lots of missions " << i << " and " << k << " overlap";
    }
}

class ParkingLotScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetConsole(false);
    dir_ = fs::temp_directory_path() / fmt::format("bl_lot_{}", ::getpid());
    fs::remove_all(dir_);
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.string();
    o.startScene = "Gameplay_Parking";
    game_ = std::make_unique<Game>(o);
    std::string error;
    ASSERT_TRUE(game_->Setup(&error)) << error;
    game_->Boot();
    for (int i = 0; i < 3; ++i) game_->Frame(1.0 / 60.0);
  }
  void TearDown() override {
    game_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
    engine::log::SetConsole(true);
  }
  engine::Engine& E() { return game_->GetEngine(); }

  fs::path dir_;
  std::unique_ptr<Game> game_;
};

TEST_F(ParkingLotScene, NothingSolidOfTheDressingStandsInsideALot) {
  engine::SceneObject* dressing = E().Find("LotDressing");
  ASSERT_NE(dressing, nullptr);
  const std::vector<LotArea> lots = content::LotAreas(content::LoadedParkingMissions());
  int solids = 0, drawn = 0;
  for (size_t i = 0; i < dressing->ChildCount(); ++i) {
    engine::SceneObject* o = dressing->Child(i);
    if (o->Get<engine::Renderer>()) ++drawn;
    if (!o->Get<engine::Collider>()) continue;
    ++solids;
    const engine::Vec3 p = o->GetTransform().Position();
    // The kerbs lie along the inside of the fence (0.25 m in, 0.15 m wide): a lot keeps all but its last half metre.
    for (const LotArea& a : lots) EXPECT_FALSE(Inside(a, p.x, p.z, 0.5f)) << o->Name() << " at " << p.x << ", " << p.z;
  }
  EXPECT_GE(solids, 4 * static_cast<int>(lots.size())) << "each side of every lot is closed";
  EXPECT_GT(drawn, 0);
  // Hundreds of fence runs, kerbs, lamps, trees, planters and buildings: merged per area, not one by one.
  EXPECT_LT(drawn, 150);
  EXPECT_TRUE(E().GetService<engine::RenderSettings>().fog) << "the outdoor look";
}

TEST_F(ParkingLotScene, EveryTargetBayIsPaintedOnItsOwnFloor) {
  const auto& missions = content::LoadedParkingMissions();
  for (size_t i = 0; i < missions.size(); ++i) {
    SCOPED_TRACE(missions[i].name);
    engine::SceneObject* missionsRoot = E().Find("Missions");
    ASSERT_NE(missionsRoot, nullptr);
    engine::SceneObject* spot = missionsRoot->FindChild(fmt::format("Mission_{}/ParkingSpot_{}", i, i));
    ASSERT_NE(spot, nullptr);
    engine::SceneObject* mark = spot->FindChild("SpotMark");
    ASSERT_NE(mark, nullptr);
    auto* r = mark->Get<engine::Renderer>();
    ASSERT_TRUE(r && r->mesh);
    const float floor = missions[i].spotPosition.y - missions[i].spotSize.y * 0.5f;
    const engine::Bounds b = r->WorldBounds();
    EXPECT_NEAR(b.center.y, floor, 0.05f) << "the paint lies on the bay's floor (the deck for a deck bay)";
    EXPECT_GE(b.extents.x * 2.0f, missions[i].spotSize.x - 0.01f) << "the outline surrounds the bay";
    std::set<std::string> names;
    for (const auto& m : r->sharedMaterials) names.insert(m->Name());
    EXPECT_TRUE(names.count("Art_BayPaint")) << "a coloured outline";
  }
}

TEST_F(ParkingLotScene, ParkedCarsWearTheGarageLooksAndRepeat) {
  std::vector<std::string> looks;
  std::set<std::string> meshes, paints;
  for (int i = 0; i < 200; ++i) {
    engine::SceneObject* car = E().Find(fmt::format("ParkedCar_{}", i));
    if (!car) continue;
    auto* r = car->Get<engine::Renderer>();
    ASSERT_TRUE(r && r->mesh) << car->Name();
    EXPECT_GT(r->mesh->Data().positions.size(), 300u) << "wheels, cabin and lamps, not a box";
    std::string look = r->mesh->Name();
    for (const auto& m : r->sharedMaterials)
      if (m->Name().rfind("ParkedCarPaint_", 0) == 0) {
        paints.insert(m->Name());
        look += "/" + m->Name();
      }
    meshes.insert(r->mesh->Name());
    looks.push_back(look);
  }
  ASSERT_GT(looks.size(), 10u);
  EXPECT_GT(meshes.size(), 1u) << "more than one of the garage's cars";
  EXPECT_GT(paints.size(), 2u) << "paints from the colour codes";

  // The same build again: the same cars in the same paints.
  E().LoadScene("Gameplay_Parking");
  for (int i = 0; i < 3; ++i) game_->Frame(1.0 / 60.0);
  std::vector<std::string> again;
  for (int i = 0; i < 200; ++i)
    if (engine::SceneObject* car = E().Find(fmt::format("ParkedCar_{}", i))) {
      auto* r = car->Get<engine::Renderer>();
      std::string look = r->mesh->Name();
      for (const auto& m : r->sharedMaterials)
        if (m->Name().rfind("ParkedCarPaint_", 0) == 0) look += "/" + m->Name();
      again.push_back(look);
    }
  EXPECT_EQ(again, looks);
}

}  // namespace
}  // namespace backlot
