// The calendar's and the scenery's content: their files read strictly, the panel AddDailyRewards
// puts on a fixture menu (its names and bindings), and what the placement functions add to a
// fixture scene (names, counts, speeds, strips of the pictures, no colliders).
#include "content/DailyRewardsPanel.h"
#include "content/Scenery.h"
#include "content/UiKit.h"
#include "platform/core/Engine.h"
#include "platform/core/Fields.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "scenery/AmbientMotion.h"
#include "scenery/ImageLookAt.h"
#include "scenery/MiniMap.h"
#include "services/DailyRewards.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace backlot::content {
namespace {

// The shipped calendar must come out as seven days in a fixed order. After that, each malformed
// text must be refused with a message that names the file and the offending part.
TEST(DailyRewardsFile, ShippedCalendarAndRefusals) {
  std::string error;
  auto days = ParseDailyRewards(ShippedDailyRewardsJson(), &error);
  ASSERT_TRUE(days) << error;
  // Parallel to kinds below: index 2 pairs 5 with Diamond, so the third day gives five diamonds.
  const int amounts[] = {250, 500, 5, 1000, 10, 2000, 25};
  const _Reward kinds[] = {_Reward::Cash, _Reward::Cash, _Reward::Diamond, _Reward::Cash, _Reward::Diamond, _Reward::Cash,
                           _Reward::Diamond};
  // This stops the test on a wrong count, because the loop below indexes seven entries and would
  // read past the end of a shorter list.
  ASSERT_EQ(days->size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ((*days)[i].amount, amounts[i]);
    EXPECT_EQ((*days)[i].kind, kinds[i]);
  }
  const std::string day = R"({"kind": "Cash", "amount": 1})";
  struct Case {
    std::string json;
    const char* message;
  };
  // Each message is only a fragment of the expected error. The second case repeats the valid day
  // eight times, one over the limit, so nothing but the count can be at fault. The misspelt
  // 'ammount' comes beside a valid amount, which shows that unknown members are refused and not
  // skipped.
  const Case cases[] = {
      {R"({"days": []})", "daily_rewards.json: "},
      {R"({"days": [)" + day + "," + day + "," + day + "," + day + "," + day + "," + day + "," + day + "," + day + "]}",
       "holds 8 days; a calendar has at most 7"},
      {R"({"days": [{"kind": "Gems", "amount": 1}]})", "day 0: member 'kind' must be one of Cash, Diamond, Special"},
      {R"({"days": [{"kind": "Cash", "amount": -1}]})", "day 0: member 'amount'"},
      {R"({"days": [{"kind": "Cash", "amount": 1, "ammount": 2}]})", "'ammount' is not a known member"},
      {R"({"days": {"kind": "Cash"}})", "daily_rewards.json"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseDailyRewards(c.json, &why)) << c.json;
    EXPECT_NE(why.find(c.message), std::string::npos) << why;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the file name is the prefix and does not merely occur somewhere.
    EXPECT_EQ(why.rfind("daily_rewards.json: ", 0), 0u) << why;
  }
  // Special does not occur in the shipped calendar, so it gets its own parse. It also marks the
  // lower bound of the amount: 0 is accepted where -1 was refused above.
  auto special = ParseDailyRewards(R"({"days": [{"kind": "Special", "amount": 0}]})", &error);
  ASSERT_TRUE(special);
  EXPECT_EQ(special->front().kind, _Reward::Special);
}

// Sample values from several parts of the shipped file are compared, then copies of its text with
// one edit each must be refused.
TEST(SceneryFile, ShippedNumbersAndRefusals) {
  std::string error;
  auto n = ParseScenery(ShippedSceneryJson(), &error);
  ASSERT_TRUE(n) << error;
  EXPECT_EQ(n->billboard.slats, 9);
  EXPECT_FLOAT_EQ(n->billboard.width, 8.1f);
  EXPECT_FLOAT_EQ(n->billboard.turnSpeed, 70.0f);
  EXPECT_FLOAT_EQ(n->city.skySpeed, 0.5f);
  EXPECT_FLOAT_EQ(n->city.cloudHeight, 250.0f);
  EXPECT_EQ(n->chevronScroll, engine::Vec2(0.0f, 0.8f));
  std::string text(ShippedSceneryJson());
  // Each row holds the text to find, its replacement and a fragment of the expected error. The
  // first must occur in the shipped file character for character, spacing included: if find
  // returns npos, replace throws. Reformatting or retuning these members therefore means changing
  // the rows too.
  for (const auto& [from, to, message] :
       std::initializer_list<std::tuple<std::string, std::string, std::string>>{
           {"\"slats\": 9", "\"slats\": 0", "billboard: member 'slats'"},
           {"\"skySpeed\"", "\"skySpeeds\"", "'skySpeeds' is not a known member"},
           {"\"tickerScroll\": [0.25, 0]", "\"tickerScroll\": [0.25]", "tickerScroll"},
       }) {
    std::string bad = text;
    bad.replace(bad.find(from), from.size(), to);
    std::string why;
    EXPECT_FALSE(ParseScenery(bad, &why)) << to;
    EXPECT_NE(why.find(message), std::string::npos) << why;
  }
}

// Billboard spots beside an avenue along x, seen from either side of it.
engine::Vec3 At(int i) { return {i * 30.0f, 0.0f, i % 2 ? 40.0f : -40.0f}; }
// The viewer stands on the avenue's centre line, shifted 0, 10 or 20 along it so that the facing
// angles are not all square to the road. For i = 4 the board is at (120, 0, -40) and the viewer at
// (130, 0, 0).
engine::Vec3 Viewer(int i) { return {i * 30.0f + (i % 3) * 10.0f, 0.0f, 0.0f}; }

// Gives each test its own engine, with one scene built from the test's function and no game around
// it.
class FixtureScene : public ::testing::Test {
 protected:
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }
  void TearDown() override {
    // This hook is static and outlives the fixture, while the mini map test stores a lambda in it
    // that holds a raw pointer to a car. It is cleared before the engine goes, so that no later
    // test can reach a destroyed object.
    ImageLookAt::cityPlayer = nullptr;
    e_.reset();
  }
  // Templates are registered before the load, which lets a test spawn "Billboard" by name
  // afterwards. Builders capture the test's locals by reference and the tests read those locals
  // right after this returns, so the scene must not be loaded again once the test body has ended.
  void Load(std::function<void()> build) {
    RegisterSceneryTemplates(*e_);
    e_->RegisterScene("Fixture", [build](engine::Scene&) { build(); });
    e_->LoadScene("Fixture");
  }
  // Null unless exactly one object matches, so a name used twice fails an existence check just
  // like a missing one. A path may begin below a root, as "rewardsButton_6/dayText" does.
  engine::SceneObject* Find(const std::string& path) {
    auto found = e_->FindPath(path);
    return found.size() == 1 ? found.front() : nullptr;
  }
  testsupport::LogCapture log_;
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(FixtureScene, DailyRewardsPanelKeepsItsContract) {
  engine::SceneObject* canvas = nullptr;
  Load([&] {
    canvas = ui::MakeCanvas("MenuCanvas");
    // A panel that is there beforehand gives the child order something to prove: the calendar's
    // canvas must come after it as the last child.
    ui::MakePanel(canvas, "SomePanel", ui::Centered({}, {400.0f, 400.0f}));
    engine::SceneObject* bar = ui::MakeRect(canvas, "MainTopBar_Panel", ui::At({0.5f, 1.0f}, {0.0f, -80.0f}, {1920.0f, 160.0f}));
    AddDailyRewards(canvas, bar);
  });
  engine::SceneObject* root = Find("DailyRewards");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->Parent(), nullptr) << "a root: no screen change hides it";
  EXPECT_EQ(canvas->Child(canvas->ChildCount() - 1)->Name(), "rewardsCanvas") << "over the menu's panels";
  for (const char* path : {"rewardsCanvas/DailyRewardsTitle", "rewardsCanvas/claimButton", "rewardsCanvas/claimButton/Caption",
                           "rewardsCanvas/remainingTimeObject/Timer", "rewardsCanvas/CloseDailyRewards",
                           "MainTopBar_Panel/OpenDailyRewards", "rewardsButton_6/dayText", "rewardsButton_6/rewardText",
                           "rewardsButton_6/rewardIcon"})
    EXPECT_TRUE(Find(path)) << path;
  EXPECT_FALSE(Find("rewardsButton_7"));
  // Every field of the calendar points at its object.
  engine::ReferenceList refs;
  // The component lists its own object fields, so a field added later and left unbound fails here
  // by name without any change to this test.
  root->Get<DailyRewards>()->ListReferences(refs);
  for (const auto& f : refs.Fields())
    for (size_t i = 0; i < f.objects.size(); ++i) EXPECT_TRUE(f.objects[i]) << f.name << " entry " << i;
  EXPECT_EQ(root->Get<DailyRewards>()->rewardsButton.size(), 7u);
  // Fresh install: open, with the icons of the days' kinds; the buttons work.
  EXPECT_TRUE(Find("rewardsCanvas")->ActiveInHierarchy());
  // Index 2 is the first diamond day of the shipped calendar, so an icon that ignored the day's
  // kind would show up here.
  EXPECT_EQ(Find("rewardsButton_2/rewardIcon")->Get<engine::Image>()->sprite, "icon_diamond");
  auto& events = e_->GetService<engine::EventSystem>();
  // Closing and reopening go through the event system and the real buttons, which tests their
  // wiring as well as the panel's own state.
  EXPECT_EQ(events.Click(*Find("CloseDailyRewards")->Get<engine::Button>()), "");
  EXPECT_FALSE(Find("rewardsCanvas")->ActiveInHierarchy());
  EXPECT_EQ(events.Click(*Find("OpenDailyRewards")->Get<engine::Button>()), "");
  EXPECT_TRUE(Find("rewardsCanvas")->ActiveInHierarchy());
  EXPECT_TRUE(e_->GetService<engine::Textures>().Has("icon_gift"));
  EXPECT_TRUE(testsupport::ErrorLines({}).empty());
}

TEST_F(FixtureScene, BillboardSlatsShowTheirStripsAndPicturesAreNotRepeated) {
  Load([] {
    AddBillboard(nullptr, {{0.0f, 0.0f, 0.0f}, 0.0f});
    // The second board differs in its operation direction and in the last argument, false, which
    // leaves it without an AnimationCycler. Both are checked further down.
    AddBillboard(nullptr, {{20.0f, 0.0f, 0.0f}, 90.0f}, OperationDirection::OutsideIn, false);
  });
  std::set<std::string> pictures;
  for (int b = 0; b < 2; ++b) {
    engine::SceneObject* board = Find("Billboard_" + std::to_string(b));
    ASSERT_TRUE(board);
    auto* script = board->Get<RotatingBillboardScript>();
    ASSERT_EQ(script->AdvertisementParts.size(), 9u);
    // The set is shared by both boards, so insert reports a repeat within one board or between the
    // two: six different names are needed.
    for (const auto* t : {script->Advertisement1.get(), script->Advertisement2.get(), script->Advertisement3.get()})
      EXPECT_TRUE(pictures.insert(t->Name()).second) << t->Name() << " is shown twice";
    // Lower than any slat's position, so the first comparison passes and the later ones check the
    // order.
    float lastX = -1e9f;
    for (int i = 0; i < 9; ++i) {
      engine::SceneObject* slat = script->AdvertisementParts[static_cast<size_t>(i)].Get();
      EXPECT_EQ(slat->Name(), "Slat_" + std::to_string(i));
      const float x = slat->GetTransform().LocalPosition().x;
      EXPECT_GT(x, lastX) << "left to right";
      lastX = x;
      auto* r = slat->Get<engine::Renderer>();
      ASSERT_GE(r->MaterialCount(), 3u);
      for (size_t m = 0; m < 3; ++m) {
        // Scale and offset belong to the material, so each slat needs its own instances. With a
        // shared material all nine slats would show the same strip.
        EXPECT_TRUE(r->sharedMaterials[m]->IsInstance());
        EXPECT_FLOAT_EQ(r->sharedMaterials[m]->GetTextureScale(engine::Material::MainTex).x, 1.0f / 9.0f);
        // The strips run in the same order as the slats: slat 4 starts 4/9 of the way across the
        // picture and shows one ninth of it.
        EXPECT_FLOAT_EQ(r->sharedMaterials[m]->GetTextureOffset(engine::Material::MainTex).x, i / 9.0f);
      }
    }
    // Measured between centres, the outer slats are eight slat widths apart, not nine: 8.1 / 9 =
    // 0.9 each, so 7.2.
    EXPECT_NEAR(lastX - script->AdvertisementParts[0].Get()->GetTransform().LocalPosition().x, 8.1f * 8.0f / 9.0f, 1e-4f);
  }
  EXPECT_TRUE(Find("Billboard_0")->Get<AnimationCycler>());
  EXPECT_FALSE(Find("Billboard_1")->Get<AnimationCycler>());
  // The template is the same nine-slat billboard with its cycler.
  engine::SceneObject* spawned = e_->Spawn("Billboard", {5.0f, 0.0f, 5.0f}, engine::FromEuler({0.0f, 90.0f, 0.0f}));
  ASSERT_TRUE(spawned);
  EXPECT_EQ(spawned->Get<RotatingBillboardScript>()->AdvertisementParts.size(), 9u);
  EXPECT_TRUE(spawned->Get<AnimationCycler>());
  EXPECT_EQ(spawned->Get<RotatingBillboardScript>()->AdvertisementParts[8].Get()->Name(), "Slat_8");
  EXPECT_EQ(Find("Billboard_1")->Get<RotatingBillboardScript>()->OperationDirection, OperationDirection::OutsideIn);
}

TEST_F(FixtureScene, CityStuntAndMenuSceneryAddWhatTheyPromiseWithoutColliders) {
  Load([] {
    engine::SceneObject* city = engine::Eng().CreateObject("City");
    CitySceneryPlan plan;
    plan.parent = city;
    // The yaw is computed by the function under test, and the dot product below checks it
    // independently from the two positions.
    for (int i = 0; i < 10; ++i) plan.billboards.push_back({At(i), BillboardYawFacing(At(i), Viewer(i))});
    plan.turbines = {{{-200, 0, 0}, 0}, {{-200, 0, 60}, 0}, {{-200, 0, 120}, 0}};
    plan.cranes = {{{100, 0, 100}, 0}, {{150, 0, 100}, 0}, {{200, 0, 100}, 0}};
    plan.rooftopSigns = {{{0, 30, 80}, 0}, {{40, 30, 80}, 0}, {{80, 30, 80}, 0}, {{120, 30, 80}, 0}};
    plan.newsTicker = {{0, 12, 60}, 0};
    plan.harbourWater = engine::Material::Create("Water");
    AddCityScenery(plan);
    engine::SceneObject* course = engine::Eng().CreateObject("Course_0");
    AddStuntScenery({course, {{0, 0, 0}, 0}, {{0, 0, 300}, 180}, {{{60, 0, 100}, 0}}});
    AddMenuScenery(engine::Eng().CreateObject("Showroom"), {{0, 0, 8}, 180}, {{6, 0, 8}, 0});
  });
  EXPECT_TRUE(e_->FindComponents<engine::Collider>(true).empty()) << "scenery never stands in a road";
  // Collects the distinct directions of the ten boards, which must show at least four between them
  // so that they do not all turn alike.
  std::set<OperationDirection> patterns;
  for (int i = 0; i < 10; ++i) {
    engine::SceneObject* b = Find("City/Billboard_" + std::to_string(i));
    ASSERT_TRUE(b) << i;
    patterns.insert(b->Get<RotatingBillboardScript>()->OperationDirection);
    EXPECT_TRUE(b->Get<AnimationCycler>());
    // It faces the avenue it stands by: its pictures (its −z side) look at the viewer there.
    EXPECT_GT(glm::dot(b->GetTransform().Forward(), glm::normalize(At(i) - Viewer(i))), 0.9999f) << i;
  }
  EXPECT_GE(patterns.size(), 4u);
  EXPECT_TRUE(Find("Course_0/Billboard_10") && Find("Course_0/Billboard_11")) << "numbering goes on across the scene";
  EXPECT_TRUE(Find("Showroom/Billboard_12"));
  EXPECT_EQ(e_->FindComponents<WindRotate>().size(), 4u);
  for (CraneRotate* c : e_->FindComponents<CraneRotate>()) {
    EXPECT_GE(c->speed, 3.0f);
    EXPECT_LE(c->speed, 6.0f);
  }
  EXPECT_EQ(e_->FindComponents<Rotate>().size(), 5u);  // four rooftop signs and the menu's
  EXPECT_FLOAT_EQ(Find("SkyDome")->Get<SkyRotate>()->speed, 0.5f);
  int clouds = 0;
  // No frame runs in this test, so the height is the one given at placement. The speed is the
  // vector's length, which leaves each cloud free to drift in its own direction.
  for (Movement* m : e_->FindComponents<Movement>()) {
    ++clouds;
    EXPECT_NEAR(m->Owner()->GetTransform().Position().y, 250.0f, 1e-3f);
    EXPECT_FLOAT_EQ(glm::length(m->movementVector), 0.5f);
  }
  EXPECT_GE(clouds, 6);
  auto scroll = [&](const char* path) { return Find(path)->Get<Scroll_Texture>(); };
  EXPECT_EQ(engine::Vec2(scroll("HarbourWater")->Scroll_X, scroll("HarbourWater")->Scroll_Y), engine::Vec2(0.02f, 0.01f));
  EXPECT_EQ(engine::Vec2(scroll("NewsTicker")->Scroll_X, scroll("NewsTicker")->Scroll_Y), engine::Vec2(0.25f, 0.0f));
  EXPECT_EQ(engine::Vec2(scroll("RampChevronScroll")->Scroll_X, scroll("RampChevronScroll")->Scroll_Y), engine::Vec2(0.0f, 0.8f));
  // Compares which material it is, not how it looks: scrolling a copy would leave the material
  // that RampChevronMaterial returns standing still.
  EXPECT_EQ(scroll("RampChevronScroll")->material, RampChevronMaterial());
  EXPECT_TRUE(Find("MenuSign")->Get<Rotate>());
}

TEST_F(FixtureScene, MiniMapFollowsTheCarsPositionAndOnlyItDrawsTheMarker) {
  engine::SceneObject* car = nullptr;
  engine::Camera* main = nullptr;
  Load([&] {
    car = engine::Eng().CreateObject("PlayerCar");
    car->GetTransform().SetPosition({10.0f, 1.0f, -4.0f});
    // A yaw other than zero tells the two followers apart: the rig must stay at 0 while the marker
    // turns to 30.
    car->GetTransform().SetEulerAngles({0.0f, 30.0f, 0.0f});
    main = engine::Eng().CreateObject("PlayerCamera")->Add<engine::Camera>();
    AddMiniMap(nullptr);
  });
  // Hands over the car before the first frame runs, since the positions are read after only three
  // frames.
  ImageLookAt::cityPlayer = [car] { return car; };
  for (int i = 0; i < 3; ++i) e_->Frame(1.0 / 60.0);
  engine::SceneObject* rig = Find("MiniMap");
  // The car's height of 1 plus 120 gives the 121 expected here; x and z are the car's own.
  EXPECT_NEAR(glm::length(rig->GetTransform().Position() - engine::Vec3(10.0f, 121.0f, -4.0f)), 0.0f, 1e-4f);
  EXPECT_NEAR(rig->GetTransform().EulerAngles().y, 0.0f, 1e-4f) << "position only";
  EXPECT_NEAR(Find("PlayerMarker")->GetTransform().EulerAngles().y, 30.0f, 1e-3f);
  // Layer masks hold one bit per layer. The marker's bit must be clear in the player's camera and
  // set in the map's.
  const uint32_t bit = 1u << MiniMapFollow::kMarkerLayer;
  EXPECT_EQ(Find("PlayerMarker")->Layer(), MiniMapFollow::kMarkerLayer);
  EXPECT_EQ(main->layerMask & bit, 0u);
  EXPECT_NE(Find("MiniMapCamera")->Get<engine::Camera>()->layerMask & bit, 0u);
  EXPECT_GT(Find("MiniMapCamera")->Get<engine::Camera>()->depth, main->depth);
}

}  // namespace
}  // namespace backlot::content
