// Adaptive quality on exact frame times (fractions of a power of two add up without rounding), so
// every window closes on the frame the rule says.
#include "settings/AdaptiveQuality.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/log/Log.h"
#include "platform/render/Quality.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

// Feeds the quality controller frames of a chosen length and checks on which frame it changes
// level, when it settles and what it logs. Build creates the component with its frame-rate band,
// and the helpers then run frames and search the captured log. The controller waits three seconds,
// measures the rate over a window, moves one level up or down when the rate lies outside the band,
// and finally settles on the level it used most. Frame counts in the tests follow from those
// times.
class AdaptiveQualityTest : public ::testing::Test {
 protected:
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }

  engine::Quality& Quality() { return e_->GetService<engine::Quality>(); }

  // The fields are set after Add, yet the component sees them when it starts, because it wakes
  // once the build scope ends. Setting them after this function returns would be too late for
  // start-up.
  AdaptiveQuality* Build(float min, float max, float settleAfter = 15.0f) {
    engine::Engine::BuildScope build(*e_);
    debugger_ = e_->CreateObject("Debugger");
    debugger_->Hide();
    auto* q = e_->CreateObject("AdaptiveQuality")->Add<AdaptiveQuality>();
    q->TargetFPS_min = min;
    q->TargetFPS_max = max;
    q->StayOnTheMostUsedQualitySettingsAfter = settleAfter;
    q->Debugger = debugger_;
    return q;
  }
  void Run(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) e_->Frame(seconds);
  }
  // Frames until the level differs from `from` (at most `limit`); -1 if it never does.
  int FramesUntilLevelLeaves(int from, double seconds, int limit = 2000) {
    for (int i = 1; i <= limit; ++i) {
      e_->Frame(seconds);
      if (Quality().Level() != from) return i;
    }
    return -1;
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::Captured())
      if (l.level == engine::LogLevel::Info) out.push_back(l.text);
    return out;
  }
  // Counts lines that contain the part, while Logged needs the complete line; both look at Info
  // lines only.
  static int Count(std::string_view part) {
    auto lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  static bool Logged(std::string_view line) {
    auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  testsupport::LogCapture log_;
  std::unique_ptr<engine::Engine> e_;
  engine::SceneObject* debugger_ = nullptr;
};

TEST_F(AdaptiveQualityTest, EnablingCapsTheThreeLowestLevelsAndLeavesLevelZero) {
  for (bool adaptive : {true, false}) {
    SetUp();
    // Starting from 4 shows that the component itself brings the level down to 0.
    Quality().SetLevel(4);
    {
      engine::Engine::BuildScope build(*e_);
      engine::SceneObject* o = e_->CreateObject("Quality");
      if (adaptive)
        o->Add<AdaptiveQuality>();
      else
        o->Add<Lowest_Quality_At_Start>();
    }
    EXPECT_EQ(Quality().Level(), 0) << adaptive;
    // The cap is 2 minus the level: 0 at level 2, 1 at level 1 and 2 at level 0.
    EXPECT_EQ(Quality().Settings(2).maximumLodLevel, 0) << adaptive;
    EXPECT_EQ(Quality().Settings(1).maximumLodLevel, 1) << adaptive;
    EXPECT_EQ(Quality().Settings(0).maximumLodLevel, 2) << adaptive;
  }
}

TEST_F(AdaptiveQualityTest, FastFramesRaiseTheLevelEveryWindowPlusTheSkippedFramesThenSettle) {
  AdaptiveQuality* q = Build(30.0f, 50.0f);
  EXPECT_EQ(AdaptiveQuality::instance.Get(), q);
  EXPECT_TRUE(debugger_->ActiveSelf());
  const double frame = 1.0 / 64.0;
  // 3 s of delay, then 64 frames make the first 1 s window.
  const int first = FramesUntilLevelLeaves(0, frame);
  // 192 frames of delay and 64 of measuring make 256; two more are allowed for the frames on which
  // the delay ends and the window starts.
  EXPECT_GE(first, 3 * 64 + 64);
  EXPECT_LE(first, 3 * 64 + 66);
  EXPECT_TRUE(Logged("Current FPS = 64"));
  EXPECT_TRUE(Logged("Increasing Quality Level from (0) to (1)"));
  // Every later step: 5 frames skipped, then a full window.
  for (int level = 1; level < 5; ++level) EXPECT_EQ(FramesUntilLevelLeaves(level, frame), 5 + 64) << level;
  EXPECT_EQ(Quality().Level(), 5);
  Run(64 + 5, frame);
  EXPECT_TRUE(Logged("Currently in the highest quality level (5)"));
  // The counted time reaches 15 s after twelve windows: settled on the most used level, 5.
  Run(64 * 7, frame);
  EXPECT_EQ(Count("Current FPS = "), 12);
  EXPECT_TRUE(Logged("The most used quality level is (5)."));
  EXPECT_TRUE(Logged("And that's the current quality level."));
  Run(64 * 10, frame);
  EXPECT_EQ(Count("Current FPS = "), 12) << "measuring stops once settled";
  EXPECT_EQ(Quality().Level(), 5);
}

TEST_F(AdaptiveQualityTest, RatesOnTheBandLimitsAreInsideAndTheWindowGrowsToThreeSeconds) {
  for (double frame : {1.0 / 16.0, 1.0 / 32.0}) {
    SetUp();
    // The capture is shared by both rounds, so the first round's lines must go before counting
    // again.
    engine::log::ClearCaptured();
    Build(16.0f, 32.0f);
    Run(static_cast<int>(4.0 / frame) + 1, frame);
    EXPECT_TRUE(Logged("Between min and max fps: No changes to the current quality level (0)")) << frame;
    EXPECT_EQ(Count("Current FPS = "), 1) << frame;
    // At 1/16 s this is 46 frames, short of the 48 that three seconds need; the 3 frames below
    // make 49. At 1/32 s it is 92 and then 98, against 96.
    Run(static_cast<int>(2.9 / frame), frame);
    EXPECT_EQ(Count("Current FPS = "), 1) << "a 3 s window now, frame " << frame;
    Run(static_cast<int>(0.2 / frame), frame);
    EXPECT_EQ(Count("Current FPS = "), 2) << frame;
    EXPECT_EQ(Quality().Level(), 0);
  }
}

TEST_F(AdaptiveQualityTest, SlowFramesLowerTheLevelAndStopAtTheLowest) {
  Build(20.0f, 30.0f);
  // Up to level 3 at 64 fps, then 8 fps frames.
  while (Quality().Level() < 3) e_->Frame(1.0 / 64.0);
  // At 8 fps a one-second window has 8 frames, and the 5 skipped after the last change come first.
  EXPECT_EQ(FramesUntilLevelLeaves(3, 1.0 / 8.0), 5 + 8);
  EXPECT_TRUE(Logged("Decreasing Quality Level from (3) to (2)"));
  // Two rounds of 13 frames lead from level 2 to 0; the third is measured at 0, where the level
  // cannot drop further.
  Run(3 * (5 + 8), 1.0 / 8.0);
  EXPECT_EQ(Quality().Level(), 0);
  Run(8, 1.0 / 8.0);
  EXPECT_TRUE(Logged("Currently in the lowest quality level (0)"));
}

TEST_F(AdaptiveQualityTest, SettlingTiesGoToTheLowerLevel) {
  // One slow window at level 0, four fast ones up to 4: each of 0..4 counted once; the counted
  // time reaches 3 + 5 s at the fifth check.
  Build(20.0f, 30.0f, 8.0f);
  // 24 frames of delay and 8 for the first window; the 2 left over fall into the next one. With 48
  // fast frames that window still measures about 50 fps, well above 30.
  Run(3 * 8 + 10, 1.0 / 8.0);
  EXPECT_TRUE(Logged("Currently in the lowest quality level (0)"));
  while (Quality().Level() < 4 && Count("Current FPS = ") < 5) e_->Frame(1.0 / 64.0);
  EXPECT_EQ(Count("Current FPS = "), 5);
  // Settling happens on the frame after the fifth check, not within it.
  Run(1, 1.0 / 64.0);
  EXPECT_TRUE(Logged("The most used quality level is (0)."));
  EXPECT_TRUE(Logged("Changing quality level from (4) to (0)."));
  EXPECT_EQ(Quality().Level(), 0);
}

TEST_F(AdaptiveQualityTest, APausedGameCompletesNoWindow) {
  Build(20.0f, 30.0f);
  e_->GetTime().SetTimeScale(0.0);
  // 30 s of frames pass, but scaled time stands still, so neither the delay nor a window can
  // advance.
  Run(64 * 30, 1.0 / 64.0);
  EXPECT_EQ(Count("Current FPS = "), 0);
  EXPECT_EQ(Quality().Level(), 0);
  e_->GetTime().SetTimeScale(1.0);
  // Enough for the full delay and one window. Had the delay run out during the pause, three
  // windows would fit into these 258 frames.
  Run(64 * 4 + 2, 1.0 / 64.0);
  EXPECT_EQ(Count("Current FPS = "), 1);
}

TEST_F(AdaptiveQualityTest, WithoutSettlingItAdaptsForAsLongAsTheSceneLives) {
  Build(20.0f, 30.0f, 0.0f);
  // A settling time of 0 turns settling off. Of the 2560 frames, 192 are delay and 340 go to the
  // first five windows, which leaves about 31 more checks at one a second.
  Run(64 * 40, 1.0 / 64.0);
  EXPECT_FALSE(Logged("The most used quality level is (5)."));
  // Four steps of 69 frames, then one check a second to the end.
  EXPECT_GT(Count("Current FPS = "), 30);
}

TEST_F(AdaptiveQualityTest, StartQualityCheckResumesAfterTheDelayAndSettlesAgainAtOnce) {
  AdaptiveQuality* q = Build(20.0f, 30.0f);
  Run(64 * 20, 1.0 / 64.0);
  ASSERT_EQ(Count("The most used quality level is ("), 1);
  const int checks = Count("Current FPS = ");
  q->StartQualityCheck();
  // 190 frames, two short of the three-second delay, so nothing may be settled yet; the next four
  // pass it.
  Run(64 * 3 - 2, 1.0 / 64.0);
  EXPECT_EQ(Count("The most used quality level is ("), 1);
  Run(4, 1.0 / 64.0);
  EXPECT_EQ(Count("The most used quality level is ("), 2);
  EXPECT_EQ(Count("Current FPS = "), checks) << "no new check: the counted time was already past 15 s";
}

TEST_F(AdaptiveQualityTest, EveryCheckTellsTheCityWhetherTheDeviceIsHighEnd) {
  std::vector<bool> told;
  // Set before Build so that the very first check already reports here.
  e_->GetService<DeviceTierLink>().apply = [&told](bool highEnd) { told.push_back(highEnd); };
  Build(20.0f, 30.0f);
  while (told.size() < 4) e_->Frame(1.0 / 64.0);
  // Levels 1, 2, 3, 4 after the first four checks: low end at 1, high end above.
  EXPECT_EQ(told, (std::vector<bool>{false, true, true, true}));
}

TEST_F(AdaptiveQualityTest, WithoutTheDebugLogItWritesNothingAndLeavesTheDebuggerHidden) {
  AdaptiveQuality* q = nullptr;
  {
    engine::Engine::BuildScope build(*e_);
    debugger_ = e_->CreateObject("Debugger");
    debugger_->Hide();
    q = e_->CreateObject("AdaptiveQuality")->Add<AdaptiveQuality>();
    q->ShowDebugLog = false;
    q->Debugger = debugger_;
  }
  Run(64 * 6, 1.0 / 64.0);
  // Shows that checks did run and change the level, so the empty log below is due to ShowDebugLog
  // and not to an idle controller.
  EXPECT_GT(Quality().Level(), 0);
  EXPECT_EQ(Count("Quality"), 0);
  EXPECT_EQ(Count("Current FPS"), 0);
  EXPECT_FALSE(debugger_->ActiveSelf());
}

}  // namespace
}  // namespace backlot
