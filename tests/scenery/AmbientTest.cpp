// The ambient props on a bare engine: the rotators' axes and speeds, drift, texture scroll, the
// map marker's heading, the palette fades and the exhaust flame's rule.
#include "modes/StuntsMissionManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Randomness.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "platform/render/Material.h"
#include "platform/ui/Graphics.h"
#include "scenery/AmbientMotion.h"
#include "scenery/CarExhaust.h"
#include "scenery/ColorLerp_WithTime.h"
#include "scenery/ImageLookAt.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace backlot {
namespace {

using engine::Vec3;

// Runs the scenery components on an engine of their own and compares poses, texture offsets and
// colours with values worked out from speed and time. Each test spawns objects with their
// components, advances the clock in frames of this length, then reads the result. The exhaust
// flame needs no engine: its rule is a plain function, stepped directly with a timer that the
// caller keeps between frames.
constexpr double kFrame = 0.01;

// True when two rotations are the same (within float noise).
bool Same(engine::Quat a, engine::Quat b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f; }

class AmbientTest : public ::testing::Test {
 protected:
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }
  // The hook is static and captures a raw pointer to a car of this engine, so it is cleared before
  // the engine goes; otherwise the next test's marker could call it with the car destroyed.
  void TearDown() override {
    ImageLookAt::cityPlayer = nullptr;
    e_.reset();
  }
  // A root object at `euler`, built and started by `add`.
  template <typename Add>
  engine::SceneObject* Spawn(const char* name, Vec3 euler, Add add) {
    engine::SceneObject* o = nullptr;
    {
      engine::Engine::BuildScope build(*e_);
      o = e_->CreateObject(name);
      // The pose is set before `add` runs, so a component that notes its starting rotation finds
      // the tilt already there.
      o->GetTransform().SetEulerAngles(euler);
      add(o);
    }
    return o;
  }
  void Run(double seconds) {
    // The end counts from the current game time, so successive runs add up. The 1e-9 margin
    // absorbs rounding in the summed frame times, which could otherwise cost an extra frame: 0.5 s
    // is 50 frames.
    const double end = e_->GetTime().GameTime() + seconds;
    while (e_->GetTime().GameTime() < end - 1e-9) e_->Frame(kFrame);
  }
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(AmbientTest, RotatorsTurnAboutTheirAxesAtTheirSpeeds) {
  const Vec3 tilt{20.0f, 0.0f, 10.0f};
  auto* wind = Spawn("WindRotate", tilt, [](engine::SceneObject* o) { o->Add<WindRotate>(); });
  auto* sky = Spawn("SkyRotate", tilt, [](engine::SceneObject* o) { o->Add<SkyRotate>()->speed = 10; });
  auto* crane = Spawn("CraneRotate", tilt, [](engine::SceneObject* o) { o->Add<CraneRotate>()->speed = 30; });
  auto* spin = Spawn("ContinuousRotation", tilt, [](engine::SceneObject* o) {
    auto* c = o->Add<ContinuousRotation>();
    c->speed = 30;
    c->x = c->z = true;  // only X counts
  });
  Run(0.5);
  // Multiplying the turn on the right makes it a turn about the object's own tilted axis, not the
  // world's. In 0.5 s the sky at 10 degrees a second turns 5, the crane at 30 turns 15, and the
  // wind at its default speed turns 100.
  const engine::Quat start = engine::FromEuler(tilt);
  EXPECT_TRUE(Same(wind->GetTransform().Rotation(), start * engine::FromEuler({100.0f, 0.0f, 0.0f})));
  EXPECT_TRUE(Same(sky->GetTransform().Rotation(), start * engine::FromEuler({0.0f, 0.0f, 5.0f})));
  EXPECT_TRUE(Same(crane->GetTransform().Rotation(), start * engine::FromEuler({0.0f, 15.0f, 0.0f})));
  // Physics steps of 0.02 s: 25 in half a second.
  EXPECT_TRUE(Same(spin->GetTransform().Rotation(), start * engine::FromEuler({15.0f, 0.0f, 0.0f})));
}

TEST_F(AmbientTest, RotateTurnsTheWorldYawAndHoldsTheTilt) {
  auto* sign = Spawn("Rotate", {20.0f, 0.0f, 10.0f}, [](engine::SceneObject* o) { o->Add<Rotate>(); });
  Run(1.0);
  engine::Vec3 e = sign->GetTransform().EulerAngles();
  EXPECT_NEAR(e.x, 20.0f, 1e-3f);
  EXPECT_NEAR(e.y, 100.0f, 1e-3f);
  EXPECT_NEAR(e.z, 10.0f, 1e-3f);
  // Four seconds in all at 100 degrees a second: the stored angle reaches 400, while the transform
  // reads 400 - 360 = 40.
  Run(3.0);
  EXPECT_NEAR(sign->Get<Rotate>()->Angle().y, 400.0f, 1e-2f) << "the angle grows without wrapping";
  EXPECT_NEAR(sign->GetTransform().EulerAngles().y, 40.0f, 1e-2f);
  EXPECT_NEAR(sign->GetTransform().EulerAngles().x, 20.0f, 1e-3f);
}

TEST_F(AmbientTest, MovementDriftsAndScrollKeepsTheFraction) {
  auto* cloud = Spawn("Movement", {}, [](engine::SceneObject* o) {
    o->GetTransform().SetPosition({5.0f, 250.0f, 0.0f});
    o->Add<Movement>()->movementVector = {1.0f, 0.0f, 2.0f};
  });
  auto water = engine::Material::Create("Water");
  Spawn("Scroll_Texture", {}, [&](engine::SceneObject* o) {
    auto* s = o->Add<Scroll_Texture>();
    s->material = water;
    s->Scroll_X = 0.02f;
    s->Scroll_Y = 0.25f;
  });
  Run(15.0);
  const Vec3 p = cloud->GetTransform().Position();
  // From x = 5 at 1 a second for 15 s gives 20, and z gets 2 * 15 = 30. Height has no speed, so it
  // must match exactly.
  EXPECT_NEAR(p.x, 20.0f, 1e-3f);
  EXPECT_NEAR(p.z, 30.0f, 1e-3f);
  EXPECT_EQ(p.y, 250.0f);
  // 15 s at 0.02 and 0.25 widths a second: 0.3 and 3.75, kept to 0.3 and 0.75.
  EXPECT_NEAR(water->MainTextureOffset().x, 0.3f, 1e-4f);
  EXPECT_NEAR(water->MainTextureOffset().y, 0.75f, 1e-4f);
  EXPECT_EQ(Scroll_Texture::instance.Get(), e_->Find("Scroll_Texture")->Get<Scroll_Texture>());
}

TEST_F(AmbientTest, MarkerKeepsTheHeadingOfTheControllersCar) {
  auto* marker = Spawn("PlayerMarker", {}, [](engine::SceneObject* o) { o->Add<ImageLookAt>(); });
  auto* car = Spawn("PlayerCar", {0.0f, 37.0f, 0.0f}, [](engine::SceneObject*) {});
  // A car named PlayerCar exists already, but the marker must not find it by name; it needs a
  // controller to supply one.
  Run(0.5);
  EXPECT_TRUE(Same(marker->GetTransform().Rotation(), engine::Quat(1, 0, 0, 0))) << "no controller: it never turns";

  // The city controller's car.
  ImageLookAt::cityPlayer = [car] { return car; };
  Run(0.1);
  EXPECT_NEAR(marker->GetTransform().EulerAngles().y, 37.0f, 1e-3f);
  car->GetTransform().SetEulerAngles({0.0f, 250.0f, 0.0f});
  Run(0.1);
  EXPECT_NEAR(marker->GetTransform().EulerAngles().y, 250.0f, 1e-3f);

  // The stunt controller's car comes first.
  auto* other = Spawn("StuntCar", {0.0f, 90.0f, 0.0f}, [](engine::SceneObject*) {});
  engine::SceneObject* holder = e_->CreateObject("Controller");
  holder->Hide();
  auto* stunts = holder->Add<StuntsMissionManager>();
  stunts->currentPlayer = other;
  StuntsMissionManager::instance = stunts;
  // Clearing the held car makes the marker choose again. The city hook still offers its car at 250
  // degrees, so a reading of 90 shows that the stunt controller wins.
  marker->Get<ImageLookAt>()->player = {};
  Run(0.1);
  EXPECT_NEAR(marker->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(ImageLookAt::instance.Get(), marker->Get<ImageLookAt>());
}

TEST_F(AmbientTest, TwoColourPaletteFadesToClearThenAlternates) {
  const engine::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  auto* text = Spawn("Label", {}, [&](engine::SceneObject* o) {
    auto* t = o->Add<engine::Text>();
    auto* fade = o->Add<ColorLerp_WithTime>();
    fade->lerpTime = 1.0f;
    fade->Colors = {red, blue};
    fade->ToChangeColors = {t};
  });
  auto* fade = text->Get<ColorLerp_WithTime>();
  // The checks fall at about 0.51, 1.01 and 1.61 s. The first fade starts near 0.5 s and lasts 1
  // s, so alpha is about half at the second check and the fade is over by the third. Alpha moves
  // 0.01 a frame, so the tolerance is three frames.
  Run(0.5 + kFrame);
  const engine::Color first = fade->CurrentColor();
  EXPECT_TRUE(first == red || first == blue);
  EXPECT_EQ(fade->NextColor(), (engine::Color{0, 0, 0, 0})) << "the first fade goes to transparent black";
  Run(0.5);
  EXPECT_NEAR(text->Get<engine::Text>()->color.a, 0.5f, 0.03f);
  Run(0.6);
  EXPECT_EQ(fade->CurrentColor(), (engine::Color{0, 0, 0, 0}));
  std::vector<engine::Color> targets;
  // Each sample comes about a tenth of a second into a one-second fade, so six samples see six
  // successive targets.
  for (int i = 0; i < 6; ++i) {
    targets.push_back(fade->NextColor());
    Run(1.0);
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    EXPECT_TRUE(targets[i] == red || targets[i] == blue);
    if (i > 0) {
      EXPECT_FALSE(targets[i] == targets[i - 1]) << "each fade goes to the other colour";
    }
  }
}

TEST_F(AmbientTest, APaletteWithoutTwoColoursLogsAndHolds) {
  // Capturing starts before the label is spawned, so an error logged while it starts is caught
  // too.
  testsupport::LogCapture log;
  const engine::Color gold{1.0f, 0.8f, 0.2f, 1.0f};
  auto* text = Spawn("Label", {}, [&](engine::SceneObject* o) {
    auto* t = o->Add<engine::Text>();
    auto* fade = o->Add<ColorLerp_WithTime>();
    // Two entries but only one distinct colour: drawing until the colour differs from the current
    // one would never finish.
    fade->Colors = {gold, gold};
    fade->ToChangeColors = {t};
  });
  Run(3.0);  // a draw that never ends would hang here
  EXPECT_EQ(text->Get<engine::Text>()->color, gold);
  EXPECT_TRUE(testsupport::LoggedError("the palette needs two different colours"));
  EXPECT_EQ(text->Get<ColorLerp_WithTime>()->RunningSequenceCount(), 0u);
}

// The flame's rule frame by frame at 1/60 s.
struct FlameRun {
  // Carried from one call of Shown to the next, so a pop that has run out stays spent until the
  // throttle re-arms it.
  float flameTime = 0;
  // How long the flame shows when `in` holds for `seconds`, measured in frames shown.
  double Shown(const FlameInputs& in, double seconds) {
    double shown = 0;
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i)
      if (StepExhaustFlame(in, 1.0f / 60.0f, flameTime)) shown += 1.0 / 60.0;
    return shown;
  }
};

TEST(ExhaustFlame, LiftOffPopsAtHighRevsForHalfASecond) {
  struct Case {
    float rpm;
    float throttle;
    double shown;  // seconds shown over 3 s
  };
  const Case cases[] = {
      {5000, 0.0f, 0.5}, {5500, 0.0f, 0.5}, {5200, -1.0f, 0.5},  // the pop, once
      {4999, 0.0f, 0.0}, {5501, 0.0f, 0.0},
      {5200, 0.24f, 0.5},   // not pressed: runs out
      {5200, 0.25f, 3.0},   // pressed and at most 0.25: kept lit
      {5200, 0.26f, 0.0},   // pressed: hidden, re-armed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rpm << " rpm, throttle " << c.throttle);
    FlameRun run;
    FlameInputs in;
    in.rpm = c.rpm;
    in.throttle = c.throttle;
    // The tolerance is one and a half frames, so the count may be off by one frame but not by two.
    // A pop of 0.5 s is about 30 of the 180 frames.
    EXPECT_NEAR(run.Shown(in, 3.0), c.shown, 1.5 / 60.0);
  }
  // Pressing (0.26) re-arms it: the next lift-off pops again.
  FlameRun run;
  FlameInputs in{true, true, 5200, 0.0f, 0.0f, false};
  // A full second uses up the half-second pop, so any flame in the last run must come from the
  // re-arming in between.
  run.Shown(in, 1.0);
  in.throttle = 0.26f;
  EXPECT_EQ(run.Shown(in, 0.2), 0.0);
  in.throttle = 0.0f;
  EXPECT_NEAR(run.Shown(in, 1.0), 0.5, 1.5 / 60.0);
}

TEST(ExhaustFlame, BoostPreviewAndTheEngine) {
  FlameInputs in;
  // Below the 5000 rpm where lift-off pops begin, so only boost or the preview can light the flame
  // here.
  in.rpm = 2000;
  float t = 0;
  in.boost = 0.75f;
  EXPECT_TRUE(StepExhaustFlame(in, 0.1f, t));
  in.boost = 0.74f;
  EXPECT_FALSE(StepExhaustFlame(in, 0.1f, t));
  in.flamePreview = true;
  EXPECT_TRUE(StepExhaustFlame(in, 0.1f, t));
  // The preview is still on, which shows that a stopped engine overrides it.
  in.engineRunning = false;
  EXPECT_FALSE(StepExhaustFlame(in, 0.1f, t)) << "an engine that is off shows nothing";
  in = {};
  in.usesExhaustFlames = false;
  in.rpm = 5200;
  // A fresh timer and revs inside the pop range leave the missing flames as the reason for showing
  // nothing.
  t = 0;
  EXPECT_FALSE(StepExhaustFlame(in, 0.1f, t)) << "a car without flames never pops";
}

}  // namespace
}  // namespace backlot
