#include "platform/tween/Tweens.h"
#include "tests/platform/ui/UITestUtil.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

namespace engine::testing {
namespace {

class TweenTest : public UIFixture {
 protected:
  Tweens& tweens = e.GetService<Tweens>();
};

// Runs a callback from its frame step once, to start tweens in the middle of a frame.
struct Starter : Component {
  std::function<void()> once;
  void OnFrame() override {
    if (!once) return;
    auto f = std::move(once);
    once = nullptr;
    f();
  }
};

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  const Ease all[] = {Ease::Linear,  Ease::InQuad,  Ease::OutQuad,   Ease::InOutQuad, Ease::InCubic,
                      Ease::OutCubic, Ease::InOutCubic, Ease::InSine, Ease::OutSine,  Ease::InOutSine,
                      Ease::InBack,  Ease::OutBack, Ease::InOutBack, Ease::OutBounce};
  for (Ease ease : all) {
    EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << static_cast<int>(ease);
    EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << static_cast<int>(ease);
    EXPECT_EQ(Evaluate(ease, 2.0f), 1.0f) << static_cast<int>(ease);
    EXPECT_EQ(Evaluate(ease, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
  struct Mid {
    Ease ease;
    float at, value;
  };
  for (Mid m : {Mid{Ease::Linear, 0.5f, 0.5f}, Mid{Ease::InQuad, 0.5f, 0.25f}, Mid{Ease::OutQuad, 0.5f, 0.75f},
                Mid{Ease::InOutQuad, 0.25f, 0.125f}, Mid{Ease::InOutSine, 0.5f, 0.5f}, Mid{Ease::OutCubic, 0.5f, 0.875f}})
    EXPECT_NEAR(Evaluate(m.ease, m.at), m.value, 1e-6f) << static_cast<int>(m.ease);
  EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots, then settles
  EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f);
  EXPECT_EQ(DefaultEase, Ease::OutQuad);
}

// The splash: 0 -> 100 over 10 s with the default easing, each update writing the percentage.
TEST_F(TweenTest, SplashPercentReachesOneHundredOnlyAtTheEndAndCompletesOnce) {
  SceneObject* canvas = MakeCanvas();
  Text* label = Box("loadingText", canvas, 0, 0, 200, 50)->Add<Text>();
  int frame = 0, completions = 0, completedAt = -1, first100 = -1, updates = 0;
  std::vector<float> values;
  tweens
      .Float(0.0f, 100.0f, 10.0f,
             [&](float v) {
               label->text = fmt::format("{}%", v);
               values.push_back(v);
               ++updates;
             })
      .SetTarget(Ref<Component>(label))
      .OnComplete([&] {
        ++completions;
        completedAt = frame;
      });
  for (frame = 1; frame <= 660; ++frame) {
    e.Frame(kFrame);
    if (first100 < 0 && label->text == "100%") first100 = frame;
    if (frame == 300) {
      EXPECT_NEAR(values.back(), 75.0f, 0.01f);  // half the time, three quarters of the way
    }
  }
  EXPECT_EQ(first100, 600);
  EXPECT_EQ(completedAt, 600);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(updates, 600);
  EXPECT_EQ(values.back(), 100.0f);
  EXPECT_LT(values[598], 100.0f);
  for (size_t i = 1; i < values.size(); ++i) ASSERT_GE(values[i], values[i - 1]) << i;
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// Frame times whose float value lies just under the real one (0.01, 0.02) still add up to the
// duration on the frame where the clock reaches it, not one frame later.
TEST_F(TweenTest, CompletesOnTheFrameWhoseClockReachesTheEnd) {
  for (double dt : {1.0 / 60.0, 0.0166667, 0.01, 0.02, 1.0 / 30.0}) {
    int frame = 0, completedAt = -1;
    tweens.Float(0, 1, 10, nullptr).OnComplete([&] { completedAt = frame; });
    for (frame = 1; frame <= 2000 && completedAt < 0; ++frame) e.Frame(dt);
    EXPECT_EQ(completedAt, static_cast<int>(std::lround(10.0 / dt))) << "frame time " << dt;
  }
}

TEST_F(TweenTest, SliderTweenStaysInsideTheSliderRange) {
  Slider* s = e.CreateObject("sliderBar")->Add<Slider>();
  int changes = 0, completions = 0;
  s->onValueChanged.AddListener([&](float v) {
    ++changes;
    EXPECT_LE(v, 1.0f);
  });
  tweens.SliderValue(*s, 5.0f, 1.0f).OnComplete([&] { ++completions; });
  Frames(70);
  EXPECT_EQ(s->Value(), 1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_GT(changes, 1);

  // Snapping delivers whole values, and the start is read when the tween starts (after its delay).
  s->onValueChanged.RemoveAllListeners();
  s->SetRange(0, 10);
  s->SetValue(0);
  std::vector<float> seen;
  tweens.SliderValue(*s, 10.0f, 1.0f, true).SetDelay(0.5f).OnUpdate([&](float v) { seen.push_back(v); });
  Frames(10);
  s->SetValue(6);
  Frames(80);
  ASSERT_FALSE(seen.empty());
  for (float v : seen) {
    EXPECT_EQ(v, std::round(v));
    EXPECT_GE(v, 6.0f);
  }
  EXPECT_EQ(s->Value(), 10.0f);
}

TEST_F(TweenTest, TimeScaleZeroHoldsTweensUnlessUnscaled) {
  float scaled = -1, unscaled = -1;
  tweens.Float(0, 1, 1, [&](float v) { scaled = v; }).SetEase(Ease::Linear);
  tweens.Float(0, 1, 1, [&](float v) { unscaled = v; }).SetEase(Ease::Linear).SetUnscaled();
  e.GetTime().SetTimeScale(0);
  Frames(30);
  EXPECT_EQ(scaled, 0.0f);
  EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
  e.GetTime().SetTimeScale(1);
  Frames(30);
  EXPECT_NEAR(scaled, 0.5f, 1e-4f);
  EXPECT_EQ(unscaled, 1.0f);
}

TEST_F(TweenTest, DestroyingTheTargetStopsTheTweenSilently) {
  Slider* s = e.CreateObject("sliderBar")->Add<Slider>();
  SceneObject* owner = e.CreateObject("Label");
  int completions = 0, updates = 0;
  TweenHandle sliderTween = tweens.SliderValue(*s, 1, 1).OnComplete([&] { ++completions; });
  TweenHandle boundTween = tweens.Float(0, 1, 1, [&](float) { ++updates; })
                               .SetTarget(Ref<SceneObject>(owner))
                               .OnComplete([&] { ++completions; });
  Frames(10);
  e.Destroy(s->Owner());
  e.Destroy(owner);
  Frames(1);  // destruction happens at the end of this frame
  int updatesThen = updates;
  Frames(100);
  EXPECT_EQ(updates, updatesThen);
  EXPECT_EQ(completions, 0);
  EXPECT_FALSE(sliderTween.IsActive());
  EXPECT_FALSE(boundTween.IsActive());
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheNextTick) {
  float value = -1;
  int completions = 0;
  tweens.Float(3, 7, 0, [&](float v) { value = v; }).OnComplete([&] { ++completions; });
  EXPECT_EQ(value, -1.0f);
  Frames(1);
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(completions, 1);

  // Started from a frame step: the tick of that same frame finishes it.
  auto* starter = e.CreateObject("Starter")->Add<Starter>();
  starter->once = [&] { tweens.Float(0, 1, 0, [&](float v) { value = v; }).OnComplete([&] { ++completions; }); };
  Frames(1);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, ATweenStartedMidFrameGetsNoTimeFromThatFrame) {
  int completedAt = -1, frame = 0;
  auto* starter = e.CreateObject("Starter")->Add<Starter>();
  starter->once = [&] { tweens.Float(0, 1, 1, nullptr).OnComplete([&] { completedAt = frame; }); };
  for (frame = 1; frame <= 100; ++frame) e.Frame(kFrame);
  EXPECT_EQ(completedAt, 61);  // started in frame 1, a full second later
}

// Callbacks that start many tweens (the list grows under the tick) and kill others: the tweens
// started move from the next tick on, the killed ones stop at once, the rest go on untouched.
TEST_F(TweenTest, CallbacksStartingAndKillingTweensDuringATick) {
  std::vector<TweenHandle> started;
  int startedUpdates = 0, victimUpdates = 0, bystanderUpdates = 0;
  TweenHandle victim;
  bool spawned = false;
  tweens.Float(0, 1, 1, [&](float) {
    if (spawned) return;
    spawned = true;
    for (int i = 0; i < 64; ++i) started.push_back(tweens.Float(0, 1, 1, [&](float) { ++startedUpdates; }));
    victim.Kill();
  });
  victim = tweens.Float(0, 1, 1, [&](float) { ++victimUpdates; });
  tweens.Float(0, 1, 1, [&](float) { ++bystanderUpdates; });
  Frames(1);
  EXPECT_EQ(startedUpdates, 0) << "tweens started in a tick first move in the next one";
  EXPECT_EQ(victimUpdates, 0);
  EXPECT_EQ(bystanderUpdates, 1);
  EXPECT_EQ(tweens.ActiveCount(), 2u + 64u);
  Frames(1);
  EXPECT_EQ(startedUpdates, 64);
  EXPECT_EQ(victimUpdates, 0);
  EXPECT_EQ(bystanderUpdates, 2);
}

TEST_F(TweenTest, DelayLoopsKillAndPause) {
  std::vector<float> v;
  int done = 0;
  // Yoyo: out to exactly 1, back to exactly 0, then completion.
  tweens.Float(0, 1, 0.5f, [&](float x) { v.push_back(x); })
      .SetEase(Ease::Linear)
      .SetDelay(0.25f)
      .SetLoops(2, LoopType::Yoyo)
      .OnComplete([&] { ++done; });
  Frames(14);
  EXPECT_TRUE(v.empty());  // still in its delay
  Frames(31);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.back(), 1.0f);
  Frames(30);
  EXPECT_EQ(v.back(), 0.0f);
  EXPECT_EQ(done, 1);

  float k = 0;
  TweenHandle h = tweens.Float(0, 1, 1, [&](float x) { k = x; }).SetEase(Ease::Linear).OnComplete([&] { ++done; });
  Frames(30);
  h.Pause();
  EXPECT_FALSE(h.IsPlaying());
  Frames(30);
  EXPECT_NEAR(k, 0.5f, 1e-4f);
  h.Play();
  Frames(15);
  EXPECT_NEAR(k, 0.75f, 1e-4f);
  h.Kill();
  Frames(60);
  EXPECT_NEAR(k, 0.75f, 1e-4f);
  EXPECT_EQ(done, 1);
  h.OnComplete([] {}).Kill();  // a dead handle is harmless

  // Endless loops never complete.
  TweenHandle endless = tweens.Float(0, 1, 0.1f, nullptr).SetLoops(-1).OnComplete([&] { ++done; });
  Frames(120);
  EXPECT_TRUE(endless.IsActive());
  EXPECT_EQ(done, 1);
}

TEST_F(TweenTest, BadArgumentsAndThrowingCallbacksAreLoggedNotFatal) {
  TweenHandle nan = tweens.Float(std::numeric_limits<float>::quiet_NaN(), 1, 1, nullptr);
  EXPECT_FALSE(nan.IsActive());
  int done = 0;
  tweens.Float(0, 1, -2, nullptr).OnComplete([&] { ++done; });  // a negative duration acts as 0
  int updates = 0;
  tweens.Float(0, 1, 0.1f, [&](float) {
          ++updates;
          throw std::runtime_error("update failed");
        })
      .OnComplete([&] { ++done; });
  Frames(10);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(updates, 6);
  EXPECT_TRUE(log::Contains("update failed"));
  EXPECT_TRUE(log::Contains("duration -2 refused"));
}

}  // namespace
}  // namespace engine::testing
