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

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace backlot::test {

inline constexpr double kFrame = 1.0 / 60.0;

// Error lines logged so far, less the two the interstitial loader writes on purpose whenever it
// requests its high-floor advert (every scene with the ads object does).
inline std::vector<std::string> UnexpectedErrors() {
  std::vector<std::string> out;
  for (const auto& line : engine::log::Captured())
    if (line.level == engine::LogLevel::Error && line.text != "interstitial_hf ads" && line.text != "Here")
      out.push_back(line.text);
  return out;
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetConsole(false);
    engine::log::ClearCaptured();
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("bl_shell_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    engine_ = std::make_unique<engine::Engine>();
    ASSERT_TRUE(engine_->GetService<engine::PrefService>().OpenInFolder(dir_.string()));
    engine::SetDataFolder(dir_.string());  // the driving scenes' cars keep their save files there
    engine_->GetService<engine::Input>();
    engine_->GetService<engine::Application>();
    content::RegisterScenes(*engine_);
  }
  void TearDown() override {
    engine_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    engine::log::SetConsole(true);
  }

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
  std::filesystem::path dir_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace backlot::test
