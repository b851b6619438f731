#pragma once
// Shared pieces of the window tests: a game with a small window on SDL's offscreen driver, scenes
// built in the test, and pixel helpers over the frames it shows.
#include "app/Game.h"
#include "app/window/FrontEnd.h"
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/math/Math.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace backlot::window::testing {

// A fresh folder under the system's temporary folder, removed with the object; its path as text,
// for the command lines the tests build.
class TempFolder {
 public:
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  testsupport::ScratchFolder folder_{"backlot-window"};
  std::string path_ = folder_.Path().string();
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  int Luma() const { return (r * 299 + g * 587 + b * 114) / 1000; }
};

// Pixel at (x, y), y counted from the top as in the picture's rows.
Rgb PixelAt(const Picture& p, int x, int y);
// Darkest and lightest luma inside a box (x0, y0 top-left, exclusive x1, y1).
std::pair<int, int> LumaRange(const Picture& p, int x0, int y0, int x1, int y1);
int DistinctColors(const Picture& p);
bool LoadPng(const std::string& file, Picture& out);
std::string ReadFile(const std::string& file);
// The picture in `file` against tests/window/reference/`name`: the same size, on average within 2
// levels per channel, and under 0.5 % of the pixels off by more than 64 in any channel (rendering
// may differ in a few edge pixels). BACKLOT_UPDATE_REFERENCES=1 rewrites the reference instead.
void ExpectLikeReference(const std::string& file, const std::string& name);

// The context the window tests draw with: BACKLOT_GL ("core" or "es"), which the test program's
// `--gl` option sets and the `backlot` runs it starts inherit; the build's default when unset.
// ctest registers the drawing suites once for each (the ES runs named "gles.*").
GlProfile SuiteGlProfile();

// One game in a 320x180 window for a whole suite, on the suite's context; each test builds its own
// scene in it.
class WindowSuite : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 180;

  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;

  // Loads a scene made by `build` (run while the scene builds) and shows `frames` frames.
  void Show(std::function<void()> build, int frames = 1);
  void Frames(int n = 1);
  Picture Frame() { return front_->LastFrame(); }
  engine::Engine& E() { return game_->GetEngine(); }
  FrontEnd& Front() { return *front_; }

  static std::unique_ptr<TempFolder> data_;
  static std::unique_ptr<Game> game_;
  static std::unique_ptr<FrontEnd> front_;
};

}  // namespace backlot::window::testing
