// The frame-rate and quality readouts, the full-screen key, the kept start-up monitors and the
// per-second frame statistics.
#include "settings/FrameMonitors.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/render/Quality.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphics.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace backlot {
namespace {

// Drives the monitors through a bare engine, one frame at a time with chosen frame lengths, and
// reads the result from the text, screen or quality state they act on. Components are added inside
// a build scope; after that only Frame moves them, so each expectation depends on how many frames
// of which length came before it. The per-second log is the exception: it takes the time and level
// as arguments and needs no engine.
class FrameMonitorsTest : public ::testing::Test {
 protected:
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }

  // Nothing hands the text to T. Sharing one object is the only link made here, unlike showFPS,
  // which is given its text through fpsText.
  template <typename T>
  engine::Text* Readout(T** component = nullptr) {
    engine::Engine::BuildScope build(*e_);
    engine::SceneObject* o = e_->CreateObject("Readout");
    auto* text = o->Add<engine::Text>("-");
    T* c = o->Add<T>();
    if (component) *component = c;
    return text;
  }
  void Run(int frames, double seconds) {
    for (int i = 0; i < frames; ++i) e_->Frame(seconds);
  }

  // Declared before the engine, so it is destroyed after it and is still there while the engine
  // shuts down.
  testsupport::LogCapture log_;
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(FrameMonitorsTest, ShowFpsSmoothsTheUnscaledFrameTimeAndRoundsTheRateUp) {
  engine::Text* text = nullptr;
  showFPS* fps = nullptr;
  {
    engine::Engine::BuildScope build(*e_);
    engine::SceneObject* o = e_->CreateObject("showFPS");
    text = e_->CreateObject("fpsText", o)->Add<engine::Text>("-");
    fps = o->Add<showFPS>();
    fps->fpsText = text;
  }
  // A frame that took no time leaves nothing to divide by.
  e_->Frame(0.0);
  EXPECT_EQ(text->text, "-");
  e_->Frame(0.03);
  EXPECT_EQ(text->text, "334");  // a tenth of the way from 0: 1 / 0.003
  // Each frame closes a tenth of the gap to 0.03. After 300 more frames nothing visible of the
  // start from 0 remains, and 1 / 0.03 = 33.3 is what gets rounded.
  Run(300, 0.03);
  EXPECT_EQ(text->text, "34");   // 33.3 rounded up
  // The game's pause does not reach it: the smoothing runs on the unscaled frame time.
  e_->GetTime().SetTimeScale(0.0);
  // On scaled time the smoothed value would shrink to 0.03 * 0.9^50, about 0.00015, and the
  // readout would run into the thousands.
  Run(50, 0.03);
  EXPECT_EQ(text->text, "34");
  EXPECT_NEAR(fps->deltaTime, 0.03f, 1e-5f);
}

TEST_F(FrameMonitorsTest, FpsDisplayShowsTheTruncatedAverageOnGameTime) {
  FPSDisplay* display = nullptr;
  engine::Text* text = Readout<FPSDisplay>(&display);
  EXPECT_EQ(text->text, "-");
  e_->Frame(0.0);
  EXPECT_EQ(text->text, "-") << "no game time yet";
  // 200 frames over 6 s give 33.3, and counting the empty frame as well gives 33.5. Both truncate
  // to 33.
  Run(200, 0.03);
  EXPECT_EQ(text->text, "33 FPS");
  // Standing game time: frames still count, so the average rises.
  e_->GetTime().SetTimeScale(0.0);
  Run(200, 0.03);
  // About 400 frames over the same 6 s of game time make 66.
  EXPECT_GT(display->AverageFrameRate(), 60);
  EXPECT_EQ(text->text, std::to_string(display->AverageFrameRate()) + " FPS");
}

TEST_F(FrameMonitorsTest, QualityDetectorShowsTheCurrentLevel) {
  engine::Text* text = Readout<QualityDetector>();
  for (int level : {5, 0, 3}) {
    e_->GetService<engine::Quality>().SetLevel(level);
    e_->Frame(0.02);
    EXPECT_EQ(text->text, "Quality Level: " + std::to_string(level));
  }
}

TEST_F(FrameMonitorsTest, F5SwitchesToFullScreenAtTheDisplayResolutionAndBackToAWindow) {
  auto& screen = e_->GetService<engine::Screen>();
  // The window and display sizes differ, so a switch shows in the width and height as well as in
  // the flag.
  screen.SetSize(1280, 720);
  screen.SetDisplayResolution({2560, 1440});
  {
    engine::Engine::BuildScope build(*e_);
    e_->CreateObject("FullScreenOption")->Add<FullScreenOption>();
  }
  auto& input = e_->GetService<engine::Input>();
  // The frame between press and release lets the component see the key go down. The frame after
  // the release makes the next press a new one.
  auto tap = [&] {
    input.PressKey(engine::Key::F5);
    e_->Frame(0.02);
    input.ReleaseKey(engine::Key::F5);
    e_->Frame(0.02);
  };
  tap();
  EXPECT_TRUE(screen.FullScreen());
  EXPECT_EQ(screen.Width(), 2560);
  EXPECT_EQ(screen.Height(), 1440);
  // Held down, it switches once.
  input.PressKey(engine::Key::F5);
  // Ten is even: switching on each held frame would end in full screen again and fail the next
  // check.
  Run(10, 0.02);
  EXPECT_FALSE(screen.FullScreen());
  EXPECT_EQ(screen.Width(), 1280);
  EXPECT_EQ(screen.Height(), 720);
  input.ReleaseKey(engine::Key::F5);
  tap();
  EXPECT_TRUE(screen.FullScreen());
}

TEST_F(FrameMonitorsTest, StartUpMonitorsAreMadeOnceAndOutliveSceneLoads) {
  e_->RegisterScene("A", [](engine::Scene&) { engine::Eng().CreateObject("InA"); });
  e_->RegisterScene("B", [](engine::Scene&) { engine::Eng().CreateObject("InB"); });
  e_->LoadScene("A");
  EnsureStartupMonitors();
  // Repeated at once and again after the second scene load, since both are moments when a
  // duplicate could appear.
  EnsureStartupMonitors();
  e_->Frame(0.02);
  e_->LoadScene("B");
  e_->Frame(0.02);
  EnsureStartupMonitors();
  EXPECT_EQ(e_->FindAll("showFPS").size(), 1u);
  EXPECT_EQ(e_->FindAll("FullScreenOption").size(), 1u);
  EXPECT_TRUE(e_->FindAll("InA").empty());
  ASSERT_NE(e_->FindComponent<showFPS>(), nullptr);
  EXPECT_NE(e_->FindComponent<FullScreenOption>(), nullptr);
  Run(300, 0.03);
  EXPECT_EQ(e_->FindComponent<showFPS>()->fpsText->text, "34");
}

TEST_F(FrameMonitorsTest, FrameRateLogReportsEachEndedSecond) {
  FrameRateLog log;
  std::vector<std::string> lines;
  int level = 0;
  // The frame at exactly 1.0 s (number 50) ends second 0 and is counted in second 1, which
  // therefore holds frames 50 to 99.
  for (int frame = 1; frame <= 130; ++frame) {
    if (frame == 70) level = 3;
    if (auto line = log.Frame(frame / 50.0, level)) lines.push_back(*line);
  }
  // Frames at 0.02 .. 2.6 s: 49 in second 0 (0.02 .. 0.98), 50 in second 1.
  EXPECT_EQ(lines, (std::vector<std::string>{"second 0: 49 frames, quality level 0", "second 1: 50 frames, quality level 3"}));
  // A hitch over several seconds ends the second it began in.
  EXPECT_EQ(log.Frame(5.5, 1), std::optional<std::string>("second 2: 31 frames, quality level 3"));
}

}  // namespace
}  // namespace backlot
