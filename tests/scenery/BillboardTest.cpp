// The rotating billboard on fixture slats: the wait, the five patterns' order, the turn and its
// snap, the pictures on the slats' own material copies, and the pattern cycler with its label.
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphics.h"
#include "scenery/RotatingBillboardScript.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace backlot {
namespace {

constexpr double kStep = 0.01;  // seconds a frame: the 0.1 s steps of a pattern fall on frames

// Every test starts with a fresh engine. Build loads the scene and returns the script, and the
// helpers look the slats up by name, so they keep working whichever engine e_ holds at the moment.
class BillboardTest : public ::testing::Test {
 protected:
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }

  // A billboard of `slats` slats, each with a four-material renderer (three faces and the ends).
  RotatingBillboardScript& Build(int slats, OperationDirection pattern, bool cycler = false) {
    // The arguments are captured by value, while `this` is needed because the builder fills face_.
    e_->RegisterScene("Board", [=, this](engine::Scene&) {
      engine::Engine& e = engine::Eng();
      engine::SceneObject* root = e.CreateObject("Billboard_0");
      auto* b = root->Add<RotatingBillboardScript>();
      b->OperationDirection = pattern;
      face_ = engine::Material::Create("Face");
      for (int i = 0; i < slats; ++i) {
        engine::SceneObject* slat = e.CreateObject("Slat_" + std::to_string(i), root);
        auto* r = slat->Add<engine::Renderer>();
        r->mesh = e.GetService<engine::Meshes>().Primitive(engine::MeshKind::TriangularPrism);
        // All slots of all slats start on the one face_ material. A picture that shows up on face_
        // itself would therefore mean that a slat was painted without first taking its own copy.
        r->sharedMaterials = {face_, face_, face_, face_};
        b->AdvertisementParts.push_back(slat);
      }
      if (cycler) {
        root->Add<AnimationCycler>()->OperationDirectionLabel = e.CreateObject("OperationDirectionLabel")->Add<engine::Text>();
      }
    });
    e_->LoadScene("Board");
    return *e_->Find("Billboard_0")->Get<RotatingBillboardScript>();
  }
  float Yaw(int slat) { return e_->Find("Slat_" + std::to_string(slat))->GetTransform().LocalEulerAngles().y; }
  double Now() { return e_->GetTime().GameTime(); }
  // The 1e-9 slack absorbs the rounding of many added 0.01 s steps, which could otherwise cost one
  // frame too many. The loop ends only if game time moves, so it must not be used at time scale 0.
  void RunUntil(double t) {
    while (Now() < t - 1e-9) e_->Frame(kStep);
  }

  // The step (0, 1, 2...) at which each slat started turning, by running one turn frame by frame.
  std::map<int, int> StartSteps(RotatingBillboardScript& b) {
    // Runs through the 5 s wait and the whole first turn. The latest start in the cases is step 3,
    // at 5.3 s, and a turn takes about 1.71 s, so by 8.0 s all slats stand still and the second
    // turn is still far off.
    std::map<int, int> steps;
    while (Now() < 8.0) {
      e_->Frame(kStep);
      for (size_t i = 0; i < b.Turning().size(); ++i)
        if (b.Turning()[i] && !steps.count(static_cast<int>(i)))
          steps[static_cast<int>(i)] = static_cast<int>(std::lround((Now() - 5.0) / 0.1));
    }
    return steps;
  }

  std::unique_ptr<engine::Engine> e_;
  std::shared_ptr<engine::Material> face_;
};

TEST_F(BillboardTest, PatternsStartTheSlatsInTheirOrder) {
  struct Case {
    int slats;
    OperationDirection pattern;
    std::map<int, int> steps;  // slat -> step it starts at, 0.1 s apart
  };
  // With five slats the middle one is slat 2. InsideOut starts it at 5.0 s, its neighbours 1 and 3
  // at 5.1 s and the outer pair 0 and 4 at 5.2 s; OutsideIn runs the same pairs the other way and
  // ends on slat 2 alone.
  const Case cases[] = {
      {5, OperationDirection::InsideOut, {{2, 0}, {1, 1}, {3, 1}, {0, 2}, {4, 2}}},
      {5, OperationDirection::OutsideIn, {{0, 0}, {4, 0}, {1, 1}, {3, 1}, {2, 2}}},
      // With four slats the third step of both marks slats that already turn.
      {4, OperationDirection::InsideOut, {{1, 0}, {2, 0}, {0, 1}, {3, 1}}},
      {4, OperationDirection::OutsideIn, {{0, 0}, {3, 0}, {1, 1}, {2, 1}}},
      {4, OperationDirection::LeftToRight, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {4, OperationDirection::RightToLeft, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {7, OperationDirection::AllAtOnce, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(OperationDirectionName(c.pattern)) + " with " + std::to_string(c.slats));
    // The old engine goes before the next is made. Assigning the new one straight to e_ would
    // build it while the old one still lives.
    e_.reset();
    SetUp();
    RotatingBillboardScript& b = Build(c.slats, c.pattern);
    EXPECT_EQ(StartSteps(b), c.steps);
  }
}

TEST_F(BillboardTest, FiveSecondsStillThenEachSlatTurnsAThirdAndSnaps) {
  RotatingBillboardScript& b = Build(5, OperationDirection::AllAtOnce);
  RunUntil(4.99);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Yaw(i), 0.0f);
  // 120 degrees at 70 degrees a second: about 1.71 s.
  RunUntil(5.0 + 120.0 / 70.0 - 0.02);
  EXPECT_TRUE(b.Turning()[0]);
  EXPECT_NEAR(Yaw(0), 118.6f, 0.8f);
  // The frame that passes the goal is at 1.72 s, where the bare speed gives 120.4 degrees. Only
  // the snap makes it 120.
  RunUntil(5.0 + 120.0 / 70.0 + 0.02);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(b.Turning()[static_cast<size_t>(i)]);
    EXPECT_NEAR(Yaw(i), 120.0f, 1e-3f) << "snapped, not 120 and a bit";
  }
  // The next turn starts 5 s after the last slat stopped and ends on the next face.
  RunUntil(2 * (5.0 + 120.0 / 70.0) + 0.05);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(Yaw(i), 240.0f, 1e-3f);
  RunUntil(3 * (5.0 + 120.0 / 70.0) + 0.05);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(Yaw(i), 0.0f, 1e-3f) << "back on the first face";
}

TEST_F(BillboardTest, SnapCutsToAThirdAllowingReadBackNoise) {
  // The yaw is cut down to a multiple of 120, not rounded to the nearest, so 239.9 gives 120. Only
  // a shortfall as tiny as float noise counts as having reached the next third, and a full turn
  // comes out as 360, not 0.
  EXPECT_EQ(SnapSlatYaw(239.9f), 120.0f);
  EXPECT_EQ(SnapSlatYaw(240.3f), 240.0f);
  EXPECT_EQ(SnapSlatYaw(119.99998f + 120.00001f), 240.0f);
  EXPECT_EQ(SnapSlatYaw(359.99999f), 360.0f);
  EXPECT_EQ(SnapSlatYaw(120.5f), 120.0f);
  // A slat read back a hair under 120 turns on to 240, not back to 120.
  RotatingBillboardScript& b = Build(1, OperationDirection::AllAtOnce);
  // From here the turn ends near 239.99998. A plain cut would make that 120 and throw the slat
  // back to where it started.
  e_->Find("Slat_0")->GetTransform().SetLocalEulerAngles({0.0f, 119.99998f, 0.0f});
  RunUntil(5.0 + 120.0 / 70.0 + 0.05);
  EXPECT_FALSE(b.Turning()[0]);
  EXPECT_NEAR(Yaw(0), 240.0f, 1e-3f);
}

TEST_F(BillboardTest, TimeScaleZeroHoldsTheWaitAndTheTurn) {
  RotatingBillboardScript& b = Build(3, OperationDirection::AllAtOnce);
  // One second into the turn the slat stands near 70 degrees, well short of the snap.
  RunUntil(6.0);
  const float mid = Yaw(0);
  e_->GetTime().SetTimeScale(0);
  // Frames are counted because game time stands still. They make 5 s of frame time, far more than
  // the 0.7 s the turn has left, so a turn that ignored the time scale would have ended.
  for (int i = 0; i < 500; ++i) e_->Frame(kStep);
  EXPECT_EQ(Yaw(0), mid);
  EXPECT_TRUE(b.Turning()[0]);
}

TEST_F(BillboardTest, PicturesGoOnTheSlatsOwnCopiesOnceAndOnChange) {
  testsupport::LogCapture log;
  RotatingBillboardScript& b = Build(3, OperationDirection::AllAtOnce);
  auto& textures = e_->GetService<engine::Textures>();
  b.Advertisement1 = textures.Get("billboard_1");
  b.Advertisement2 = textures.Get("billboard_2");
  b.Advertisement3 = textures.Get("billboard_3");
  // The pictures are assigned after the scene has loaded, so it takes a frame for the script to
  // put them on the slats.
  e_->Frame(kStep);
  for (int i = 0; i < 3; ++i) {
    auto* r = e_->Find("Slat_" + std::to_string(i))->Get<engine::Renderer>();
    // The slots do not follow the picture numbers: slot 0 carries Advertisement2, slot 1
    // Advertisement1 and slot 2 Advertisement3.
    EXPECT_EQ(r->sharedMaterials[0]->MainTexture()->Name(), "billboard_2");
    EXPECT_EQ(r->sharedMaterials[1]->MainTexture()->Name(), "billboard_1");
    EXPECT_EQ(r->sharedMaterials[2]->MainTexture()->Name(), "billboard_3");
    EXPECT_TRUE(r->sharedMaterials[0]->IsInstance());
    EXPECT_FALSE(r->sharedMaterials[3]->HasTexture(engine::Material::MainTex)) << "the ends keep their look";
  }
  EXPECT_FALSE(face_->HasTexture(engine::Material::MainTex)) << "the shared material is untouched";
  b.Advertisement1 = textures.Get("billboard_7");
  e_->Frame(kStep);
  EXPECT_EQ(e_->Find("Slat_2")->Get<engine::Renderer>()->sharedMaterials[1]->MainTexture()->Name(), "billboard_7");
  EXPECT_TRUE(testsupport::ErrorLines({}).empty());
}

TEST_F(BillboardTest, CyclerWalksThePatternsAndNamesThem) {
  RotatingBillboardScript& b = Build(3, OperationDirection::AllAtOnce, true);
  const engine::Text* label = e_->Find("OperationDirectionLabel")->Get<engine::Text>();
  EXPECT_EQ(label->text, "All at once");
  std::vector<std::string> seen;
  // A round lasts 6.7 to 6.9 s with three slats, depending on how far the pattern staggers them.
  // In 45 s six rounds end, the sixth near 41 s, and the seventh is still under way, which gives
  // seven labels.
  while (Now() < 6 * 7.5) {
    e_->Frame(kStep);
    if (seen.empty() || seen.back() != label->text) seen.push_back(label->text);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"All at once", "Left to right", "Right to left", "Inside out", "Outside in",
                                            "All at once", "Left to right"}));
  b.OperationDirection = static_cast<OperationDirection>(9);
  // Sent by hand, so the cycler has to step on from the unknown value without a turn having ended.
  e_->Find("Billboard_0")->SendMessage("AnimationEnded");
  EXPECT_EQ(b.OperationDirection, OperationDirection::AllAtOnce) << "an unknown pattern goes back to the first";
  EXPECT_STREQ(OperationDirectionName(static_cast<OperationDirection>(9)), "Unknown");
}

TEST_F(BillboardTest, WithoutSlatsNothingEverStarts) {
  testsupport::LogCapture log;
  Build(0, OperationDirection::InsideOut, true);
  // These 20 s would hold several waits of 5 s. With no slats, none of them may leave a sequence
  // running or move the cycler on.
  for (int i = 0; i < 2000; ++i) e_->Frame(kStep);
  EXPECT_EQ(e_->Find("Billboard_0")->Get<RotatingBillboardScript>()->RunningSequenceCount(), 0u);
  EXPECT_EQ(e_->Find("OperationDirectionLabel")->Get<engine::Text>()->text, "Inside out") << "no turn ever ends";
  EXPECT_TRUE(testsupport::ErrorLines({}).empty());
}

}  // namespace
}  // namespace backlot
