#pragma once
// A real engine with the game's scenes, a key-value store in a scratch folder and frames of
// 1/60 s, for the start-up and scene-loading tests.
#include "content/Scenes.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/storage/Files.h"
#include "platform/storage/Prefs.h"
#include "platform/system/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/EventSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backlot::test {

inline constexpr double kFrame = 1.0 / 60.0;

// Error lines logged so far, less the two the interstitial loader writes on purpose whenever it
// requests its high-floor advert (every scene with the ads object does).
inline std::vector<std::string> UnexpectedErrors() {
  return testsupport::ErrorLines({"interstitial_hf ads", "Here"});
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_ = std::make_unique<engine::Engine>();
    ASSERT_TRUE(engine_->GetService<engine::PrefService>().OpenInFolder(dir_.Path().string()));
    engine::SetDataFolder(dir_.Path().string());  // the driving scenes' cars keep their save files there
    engine_->GetService<engine::Input>();
    engine_->GetService<engine::Application>();
    content::RegisterScenes(*engine_);
  }
  void TearDown() override { engine_.reset(); }

  engine::Engine& E() { return *engine_; }
  engine::PrefStore& Store() { return engine::Prefs(); }
  double Now() { return E().GetTime().GameTime(); }

  void Frame() { E().Frame(kFrame); }
  void Frames(int n) {
    for (int i = 0; i < n && !E().QuitRequested(); ++i) Frame();
  }
  void RunFor(double seconds) {
    double end = Now() + seconds - 1e-9;
    while (Now() < end && !E().QuitRequested()) Frame();
  }
  // Runs frames until `done` holds after a frame; false when `maxSeconds` passed first.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds) {
    double end = Now() + maxSeconds;
    while (Now() < end) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  bool RunUntilScene(const std::string& name, double maxSeconds) {
    return RunUntil([&] { return E().ActiveSceneName() == name; }, maxSeconds);
  }

  // The one loaded object with this name or path (fails the test on none or several).
  engine::SceneObject* Obj(const std::string& path) {
    auto found = E().FindPath(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return found.size() == 1 ? found[0] : nullptr;
  }
  bool Active(const std::string& path) {
    auto found = E().FindPath(path);
    return found.size() == 1 && found[0]->ActiveInHierarchy();
  }
  // Presses a button as a tap would; fails the test when the click does not go through.
  void Click(const std::string& path) {
    engine::SceneObject* o = Obj(path);
    ASSERT_NE(o, nullptr);
    auto* button = o->Get<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    EXPECT_EQ(E().GetService<engine::EventSystem>().Click(*button), "") << path;
  }

 private:
  testsupport::LogCapture log_;
  testsupport::ScratchFolder dir_{"bl_shell"};
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace backlot::test
