// The city's street life as shipped: the numbers and names of everything placed, the shape the
// components rely on (one collider kind on a bin, drawn things only in a culling block, a
// district's second zone starting inside its first), the two standing pedestrians' run-ups, and
// the street-life member of the city file read strictly.
#include "app/Game.h"
#include "content/CityLayout.h"
#include "modes/Gameplay_Handler.h"
#include "modes/Lifetimes.h"
#include "modes/PedestrianWalker.h"
#include "modes/Pedestrians.h"
#include "modes/StreetBreakables.h"
#include "modes/TriggerZones.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace backlot::content {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Whether `p` lies inside the box trigger on `zone` (its own rotation and centre).
bool Inside(const SceneObject& zone, Vec3 p) {
  const auto* box = zone.Get<engine::BoxCollider>();
  if (!box) return false;
  const engine::Transform& t = zone.GetTransform();
  // The world offset is turned back by the zone's rotation before the centre is taken off, because
  // the centre and size belong to the zone's own axes. Scale plays no part here. Faces count as
  // inside: a box 40 m long accepts a local 20.0 and rejects 20.1.
  const Vec3 local = engine::Rotate(glm::inverse(t.Rotation()), p - t.Position()) - box->Center();
  const Vec3 half = 0.5f * box->Size();
  return std::abs(local.x) <= half.x && std::abs(local.y) <= half.y && std::abs(local.z) <= half.z;
}

// Each test boots its own headless game on the city scene, writing into a scratch folder, so
// preferences set in one test don't reach the next.
class StreetLifeContent : public ::testing::Test {
 protected:
  engine::Engine& Start() {
    GameOptions o;
    o.headless = true;
    o.dataDir = dir_.Path().string();
    o.startScene = "Gameplay_City";
    game_ = std::make_unique<Game>(o);
    std::string error;
    EXPECT_TRUE(game_->Setup(&error)) << error;
    // Set after Setup and before Boot, so that the scene already comes up with the chase off.
    engine::Prefs().Set(keys::PoliceChaseGameplay, 0);
    game_->Boot();
    // Twelve frames of 1/60 s give the scene 0.2 s of game time before a test looks at it.
    for (int i = 0; i < 12; ++i) game_->Frame(1.0 / 60.0);
    return game_->GetEngine();
  }
  // Ends the game while the log capture and the scratch folder it was pointed at still exist.
  void TearDown() override { game_.reset(); }
  // Objects named Prefix_0, Prefix_1, ... until the first missing one.
  static std::vector<SceneObject*> Numbered(engine::Engine& e, const std::string& prefix) {
    std::vector<SceneObject*> out;
    for (int i = 0;; ++i) {
      SceneObject* o = e.Find(fmt::format("{}_{}", prefix, i));
      // A gap ends the list: with 0, 1 and 3 in the scene only two objects come back. With no
      // object 0 the list is empty, and a loop over it checks nothing, so the count test below is
      // what keeps the other loops meaningful.
      if (!o) return out;
      out.push_back(o);
    }
  }

  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_street_content"};
  std::unique_ptr<Game> game_;
};

TEST_F(StreetLifeContent, EverythingIsPlacedAndNamedAsTheScriptsExpect) {
  engine::Engine& e = Start();
  EXPECT_EQ(testsupport::ErrorLines({"interstitial_hf ads", "Here"}), std::vector<std::string>{});
  struct Count {
    const char* prefix;
    size_t least;
  } counts[] = {{"Pedestrian", 30}, {"Chair", 20}, {"BusStop", 8}, {"TrashBin", 20}, {"Mirror", 4},
                {"HitProp", 10},    {"Gate", 2},   {"ReverbTrigger", 2}, {"AudioZone", 3}, {"CityBlock", 9}};
  // These are lower bounds, so adding objects to the city keeps the test passing. As counting
  // stops at a gap, 30 pedestrians also means that Pedestrian_0 to Pedestrian_29 exist without a
  // hole.
  for (const Count& c : counts) EXPECT_GE(Numbered(e, c.prefix).size(), c.least) << c.prefix;

  // Pedestrians: under their group, women and men, each trigger with its voice and converter.
  SceneObject* group = e.Find("PadestriansParent");
  int women = 0, men = 0, standing = 0;
  for (SceneObject* p : Numbered(e, "Pedestrian")) {
    SCOPED_TRACE(p->Name());
    EXPECT_EQ(p->Parent(), group);
    SceneObject* trigger = p->FindChild("PedestrianTrigger");
    ASSERT_NE(trigger, nullptr);
    ASSERT_NE(trigger->Get<engine::Collider>(), nullptr);
    EXPECT_TRUE(trigger->Get<engine::Collider>()->IsTrigger());
    auto* converter = trigger->Get<RagdollConverter>();
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->Pedestrian.Get(), p);
    const bool female = trigger->Get<FemalePadestrian>() != nullptr;
    // Comparing two flags for inequality is an exclusive or: a trigger with both voices fails, and
    // so does one with neither.
    EXPECT_NE(female, trigger->Get<MalePadestrian>() != nullptr);
    EXPECT_EQ(converter->Ragdoll.name, female ? "Ragdoll_Female" : "Ragdoll_Male");
    // The ragdoll is held by name, so a misspelt name would go unnoticed unless it is looked up
    // among the registered templates.
    EXPECT_TRUE(e.HasTemplate(converter->Ragdoll.name));
    (female ? women : men)++;
    // A route needs two points to lead anywhere; with none or one the pedestrian counts as
    // standing.
    if (p->Get<PedestrianWalker>()->route.points.size() < 2) ++standing;
  }
  EXPECT_GE(women, 10);
  EXPECT_GE(men, 10);
  EXPECT_GE(standing, 2);
  EXPECT_LT(standing, 10) << "most walk";
  // The first two numbers are fixed as a woman and a man. The run-up test below relies on the same
  // two names.
  EXPECT_NE(e.Find("Pedestrian_0")->FindChild("PedestrianTrigger")->Get<FemalePadestrian>(), nullptr);
  EXPECT_NE(e.Find("Pedestrian_1")->FindChild("PedestrianTrigger")->Get<MalePadestrian>(), nullptr);

  // Templates with their lifetimes; ragdolls of several loose parts.
  for (const char* name : {"Ragdoll_Female", "Ragdoll_Male"}) {
    SceneObject* proto = e.Prototype(name);
    ASSERT_NE(proto, nullptr) << name;
    ASSERT_NE(proto->Get<AutoDestroy>(), nullptr);
    EXPECT_EQ(proto->Get<AutoDestroy>()->Time_To_Destroy, 12.0f);
    EXPECT_GE(proto->GetAllInChildren<engine::RigidBody>(true).size(), 4u) << name;
  }
  // For the chair and the bin only the presence of the lifetime component is checked; the bus
  // stop's time is pinned as well.
  EXPECT_NE(e.Prototype("BrokenChair")->Get<DestroyAfterTime>(), nullptr);
  EXPECT_NE(e.Prototype("BrokenTrash")->Get<DestroyAfterTime>(), nullptr);
  ASSERT_NE(e.Prototype("BrokenBusStop")->Get<AutoDestroy>(), nullptr);
  EXPECT_EQ(e.Prototype("BrokenBusStop")->Get<AutoDestroy>()->Time_To_Destroy, 10.0f);
  for (const char* name : {"BrokenChair", "BrokenTrash", "BrokenBusStop"})
    EXPECT_GE(e.Prototype(name)->GetAllInChildren<engine::RigidBody>(true).size(), 3u) << name;

  // Breakables: a pos each, their broken template; a bin carries one kind of collider.
  for (SceneObject* o : Numbered(e, "Chair")) EXPECT_EQ(o->Get<BreakableObjects_Chair>()->meshRenderers.size(), 2u);
  // The three kinds are all reached through StreetBreakable, so one check serves them.
  for (const char* prefix : {"Chair", "BusStop", "TrashBin"})
    for (SceneObject* o : Numbered(e, prefix)) {
      auto* b = o->Get<StreetBreakable>();
      ASSERT_NE(b, nullptr) << o->Name();
      // Must stop the test here, since the next line goes through the reference.
      ASSERT_TRUE(b->pos) << o->Name();
      EXPECT_EQ(b->pos->Name(), "pos");
    }
  for (SceneObject* bin : Numbered(e, "TrashBin")) {
    // The set folds repeats together: two colliders of the same kind still give 1, two different
    // kinds give 2, and a bin without a collider gives 0 and fails too.
    std::set<engine::ColliderKind> kinds;
    for (engine::Collider* c : bin->GetAll<engine::Collider>()) kinds.insert(c->Kind());
    EXPECT_EQ(kinds.size(), 1u) << bin->Name();
  }
}

// Culling blocks hold drawn things only; CullZone_N_1 starts inside CullZone_N_0, not the
// reverse; the spawn lies in no zone of CityBlock_0.
TEST_F(StreetLifeContent, CullingBlocksAreDrawnOnlyAndTheirZonesOverlapOneWay) {
  engine::Engine& e = Start();
  const Vec3 spawn = e.Find("PlayerSpawnPoint")->GetTransform().Position();
  for (SceneObject* block : Numbered(e, "CityBlock")) {
    SCOPED_TRACE(block->Name());
    EXPECT_TRUE(block->GetAllInChildren<engine::Collider>(true).empty());
    EXPECT_FALSE(block->GetAllInChildren<engine::Renderer>(true).empty());
    // Keeps the number as text, so "CityBlock_12" leads to "CullZone_12_0" and "CullZone_12_1".
    // Blocks and zones are tied by this naming as well as by the reference checked below.
    const std::string n = block->Name().substr(std::string("CityBlock_").size());
    SceneObject* z0 = e.Find("CullZone_" + n + "_0");
    SceneObject* z1 = e.Find("CullZone_" + n + "_1");
    ASSERT_NE(z0, nullptr);
    ASSERT_NE(z1, nullptr);
    for (SceneObject* z : {z0, z1}) {
      EXPECT_EQ(z->Get<City_Optimisation>()->CityBlock.Get(), block);
      EXPECT_TRUE(z->Get<engine::Collider>()->IsTrigger());
    }
    // Only the zones' origins are tested, not their whole volumes. The second origin must lie in
    // the first box and the first origin outside the second box, so two boxes centred on the same
    // point would fail.
    EXPECT_TRUE(Inside(*z0, z1->GetTransform().Position()));
    EXPECT_FALSE(Inside(*z1, z0->GetTransform().Position()));
    // Only the first district is held to this; other districts' zones may cover the spawn point.
    if (n == "0") {
      EXPECT_FALSE(Inside(*z0, spawn));
      EXPECT_FALSE(Inside(*z1, spawn));
    }
  }
}

// Each standing pedestrian's RunUp: 40 m back, on the ground, facing it, nothing solid between.
TEST_F(StreetLifeContent, TheStandingPedestriansRunUpsFaceThemAcrossAClearStraight) {
  engine::Engine& e = Start();
  // The physics world is reached through a component of the loaded scene, so the casts below meet
  // the colliders of that scene.
  engine::Physics& physics = engine::Physics::Of(*e.FindComponent<Gameplay_Handler>());
  for (const char* name : {"Pedestrian_0", "Pedestrian_1"}) {
    SCOPED_TRACE(name);
    SceneObject* p = e.Find(name);
    SceneObject* runUp = p->FindChild("RunUp");
    ASSERT_NE(runUp, nullptr);
    const Vec3 from = runUp->GetTransform().Position(), to = p->GetTransform().Position();
    // Measured on the ground only, so a difference in height between the two points doesn't count.
    EXPECT_NEAR(std::hypot(to.x - from.x, to.z - from.z), 40.0f, 0.5f);
    // Forward is local +z. A dot product above 0.999 allows the run-up to point about 2.5 degrees
    // to either side of the pedestrian.
    const Vec3 ahead = engine::Rotate(runUp->GetTransform().Rotation(), Vec3(0, 0, 1));
    EXPECT_GT(glm::dot(ahead, glm::normalize(Vec3(to.x - from.x, 0.0f, to.z - from.z))), 0.999f);
    engine::RaycastHit hit;
    // Two heights, so that a low obstacle passing under one line can still be caught by the other.
    for (float h : {0.5f, 1.2f})
      EXPECT_FALSE(physics.Linecast(from + Vec3(0, h, 0), to + Vec3(0, h, 0), engine::AllLayers, hit))
          << "at " << h << " m: " << (hit.object ? hit.object->Name() : std::string("?"));
  }
}

// Each case changes one spot of the shipped text and expects the reader to refuse it with a
// message naming the member at fault.
TEST(StreetLifeFile, RefusedNumbersNameTheMember) {
  auto edited = [](std::string_view from, std::string_view to) {
    std::string text(ShippedCityJson());
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replacing at npos would throw, so the edit is skipped after the failure is recorded. An
    // ASSERT can't stand here, because the lambda returns a value.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  // The searched text must match the city file to the letter, spaces included, so reformatting
  // those entries means changing this table too. The cases are a reversed range, a name wrong only
  // in its case, and a number out of range.
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {R"("walkSpeed": [1.1, 1.6])", R"("walkSpeed": [1.6, 1.1])", "city.json: streetLife: member 'walkSpeed' must be [least, most]"},
      {R"("hitProps": 12)", R"("hitprops": 12)", "city.json: streetLife: member 'hitprops' is not a known member"},
      {R"("gateCycleSeconds": 16)", R"("gateCycleSeconds": 2)", "city.json: streetLife: member 'gateCycleSeconds'"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseCityLayout(edited(c.from, c.to), &error)) << c.from;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  std::string error;
  auto shipped = ParseCityLayout(ShippedCityJson(), &error);
  ASSERT_TRUE(shipped) << error;
  // The unedited text must be accepted, which shows that the refusals above come from the edits.
  // The count is exact, so a change to the number of pedestrians in the city file has to be made
  // here as well.
  EXPECT_EQ(shipped->streetLife.pedestrians, 36);
}

}  // namespace
}  // namespace backlot::content
