/*
 * Drives a shared game window for test scenes and turns the resulting pictures into numbers that
 * tests can check. A suite builds one folder, game and front end, and every test reuses them, so
 * SetUp puts shared settings back before each test. Show loads a scene and steps frames by hand.
 * Pictures from the window or from PNG files are read as rows of four-byte pixels, and
 * ExpectLikeReference compares a file with a stored one within tolerances.
 */
#include "tests/window/WindowTestUtil.h"

#include "platform/render/Quality.h"
#include "platform/render/RenderSettings.h"
#include "platform/sdk/AdNetwork.h"
#include "platform/ui/Toast.h"

#include <stb_image.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <set>

namespace backlot::window::testing {

Rgb PixelAt(const Picture& p, int x, int y) {
  // Rows lie end to end, four bytes a pixel: at width 320, (5, 2) starts at byte (2 * 320 + 5) * 4
  // = 2580. Nothing checks the range, so x and y must lie inside the picture.
  const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
  return Rgb{px[0], px[1], px[2]};
}

std::pair<int, int> LumaRange(const Picture& p, int x0, int y0, int x1, int y1) {
  // Starting from the opposite extremes lets the first pixel set both; an empty box returns {255,
  // 0}.
  int lo = 255, hi = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      int l = PixelAt(p, x, y).Luma();
      lo = std::min(lo, l);
      hi = std::max(hi, l);
    }
  return {lo, hi};
}

int DistinctColors(const Picture& p) {
  std::set<uint32_t> colors;
  // Each colour is packed into one 24-bit key without its alpha, so pixels differing only in alpha
  // count once.
  for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
    colors.insert(static_cast<uint32_t>(p.rgba[i]) << 16 | static_cast<uint32_t>(p.rgba[i + 1]) << 8 | p.rgba[i + 2]);
  return static_cast<int>(colors.size());
}

bool LoadPng(const std::string& file, Picture& out) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes stb_image expand any file to RGBA, whatever count it reports in n.
  // On failure `out` is left untouched.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
  if (!data) return false;
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return true;
}

GlProfile SuiteGlProfile() {
  const char* asked = std::getenv("BACKLOT_GL");
  if (!asked || !*asked) return DefaultGlProfile();
  std::optional<GlProfile> profile = ParseGlProfile(asked);
  // An unknown value fails the running test but still yields a usable profile; an empty one counts
  // as unset.
  if (!profile) ADD_FAILURE() << "BACKLOT_GL is \"" << asked << "\"; it takes core or es";
  return profile.value_or(DefaultGlProfile());
}

std::unique_ptr<TempFolder> WindowSuite::data_;
std::unique_ptr<Game> WindowSuite::game_;
std::unique_ptr<FrontEnd> WindowSuite::front_;

void WindowSuite::SetUpTestSuite() {
  data_ = std::make_unique<TempFolder>();
  GameOptions options;
  options.dataDir = data_->Path();
  options.startScene = "Empty";
  game_ = std::make_unique<Game>(options);
  game_->GetEngine().RegisterScene("Empty", [](engine::Scene&) {});
  std::string error;
  ASSERT_TRUE(game_->Setup(&error)) << error;
  front_ = std::make_unique<FrontEnd>(*game_);
  WindowSetup setup;
  setup.width = kWidth;
  setup.height = kHeight;
  setup.gl = SuiteGlProfile();
  ASSERT_TRUE(front_->Open(setup, &error)) << error;
  front_->SetWarmUp(0);
  front_->Frame(1.0 / 60);
}

void WindowSuite::TearDownTestSuite() {
  // Reverse order of creation: the front end was built on the game, and the game was given the
  // folder's path.
  front_.reset();
  game_.reset();
  data_.reset();
}

void WindowSuite::SetUp() {
  ASSERT_TRUE(front_) << "no window";
  // Every test starts from the top quality level, with no anti-aliasing or shadow choice and no
  // level-of-detail cap, and the default look.
  auto& quality = E().GetService<engine::Quality>();
  // Each level is selected before its cap and scale are reset, so a change made at any level
  // doesn't reach the next test.
  for (int level = 0; level < engine::Quality::Levels; ++level) {
    quality.SetLevel(level);
    quality.SetMaximumLodLevel(0);
    quality.SetRenderScale(1.0f);
  }
  quality.SetLevel(5);
  quality.ClearAntiAliasingSwitch();
  quality.ClearShadowsSwitch();
  E().GetService<engine::RenderSettings>() = engine::RenderSettings(E());
  E().GetService<engine::Toast>().Hide();
  // ... with no advert up and the window in the foreground (the first frame reads these events).
  E().GetService<engine::ads::AdNetwork>().CloseFullScreen();
  for (auto what : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = static_cast<Uint8>(what);
    e.window.windowID = front_->GetWindow().Id();
    SDL_PushEvent(&e);
  }
}

void WindowSuite::Show(std::function<void()> build, int frames) {
  // The counter runs on across tests because they share one engine, so no two calls register the
  // same scene name.
  static int scenes = 0;
  std::string name = "Fixture_" + std::to_string(++scenes);
  E().RegisterScene(name, [build](engine::Scene&) { build(); });
  E().LoadScene(name);
  Frames(frames);
}

void WindowSuite::Frames(int n) {
  // The fixed step keeps time independent of the machine's speed: 60 frames pass in one second of
  // game time.
  for (int i = 0; i < n; ++i) front_->Frame(1.0 / 60);
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ExpectLikeReference(const std::string& file, const std::string& name) {
  std::string reference = std::string(BACKLOT_WINDOW_REFERENCES) + "/" + name;
  // Only the variable's presence counts, so even an empty value rewrites the reference. The skip
  // returns from this function, not from its caller.
  if (std::getenv("BACKLOT_UPDATE_REFERENCES")) {
    std::ofstream(reference, std::ios::binary) << ReadFile(file);
    GTEST_SKIP() << "wrote " << reference;
  }
  Picture shot, ref;
  ASSERT_TRUE(LoadPng(file, shot)) << file;
  ASSERT_TRUE(LoadPng(reference, ref)) << "missing reference " << reference << " (BACKLOT_UPDATE_REFERENCES=1 makes it)";
  ASSERT_EQ(shot.width, ref.width);
  ASSERT_EQ(shot.height, ref.height);
  double total = 0;
  size_t far = 0;
  for (size_t i = 0; i < shot.rgba.size(); i += 4) {
    // The pixel's largest channel difference, alpha left out, decides whether it counts as far
    // off.
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      int d = std::abs(static_cast<int>(shot.rgba[i + c]) - static_cast<int>(ref.rgba[i + c]));
      total += d;
      worst = std::max(worst, d);
    }
    far += worst > 64;
  }
  size_t pixels = shot.rgba.size() / 4;
  // At 1280x720 (921600 pixels) the summed differences must stay below 5529600, and fewer than
  // 4608 pixels may be far off. The mean catches a slight overall shift, the count a small but
  // strong change.
  EXPECT_LT(total / static_cast<double>(pixels * 3), 2.0) << name;
  EXPECT_LT(static_cast<double>(far), 0.005 * static_cast<double>(pixels)) << name;
}

}  // namespace backlot::window::testing
