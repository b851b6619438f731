// The real `backlot` executable in a window on SDL's offscreen driver: screenshots of the splash,
// the loading panel and the parking lot while driving (legible, repeatable, matching the committed
// references), the parking screens at 1280x720 and 2400x1080 against theirs, and playtest scripts
// whose clicks arrive as mouse events at the buttons' screen positions.
//
// BACKLOT_UPDATE_REFERENCES=1 rewrites the reference pictures instead of comparing with them.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace backlot::window::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome Backlot(const std::string& args) {
  std::string command = std::string("'") + BACKLOT_EXE + "' " + args + " 2>&1";
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
}

// Against the reference: the same size, on average within 2 levels per channel, and under 0.5 % of
// the pixels off by more than 64 in any channel (rendering may differ in a few edge pixels).
void ExpectLikeReference(const std::string& file, const std::string& name) {
  std::string reference = std::string(BACKLOT_WINDOW_REFERENCES) + "/" + name;
  if (std::getenv("BACKLOT_UPDATE_REFERENCES")) {
    WriteFile(reference, ReadFile(file));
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
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      int d = std::abs(static_cast<int>(shot.rgba[i + c]) - static_cast<int>(ref.rgba[i + c]));
      total += d;
      worst = std::max(worst, d);
    }
    far += worst > 64;
  }
  size_t pixels = shot.rgba.size() / 4;
  EXPECT_LT(total / static_cast<double>(pixels * 3), 2.0) << name;
  EXPECT_LT(static_cast<double>(far), 0.005 * static_cast<double>(pixels)) << name;
}

// A dark/light contrast inside a box given in fractions of the picture: text is there.
void ExpectText(const Picture& p, float x0, float y0, float x1, float y1, const char* what) {
  auto [lo, hi] = LumaRange(p, static_cast<int>(x0 * p.width), static_cast<int>(y0 * p.height),
                            static_cast<int>(x1 * p.width), static_cast<int>(y1 * p.height));
  EXPECT_LT(lo, 40) << what;
  EXPECT_GT(hi, 200) << what;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  // Two runs of the same command, each in a fresh data folder, writing shot_1.png and shot_2.png.
  void TwiceInto(const std::string& args, const std::string& screenshotArg) {
    for (int i = 1; i <= 2; ++i) {
      TempFolder data;
      std::string file = out.File("shot_" + std::to_string(i) + ".png");
      Outcome r = Backlot("--size 640x360 --data-dir '" + data.Path() + "' " + args + " " + screenshotArg + " '" + file + "'");
      ASSERT_EQ(r.status, 0) << r.output;
    }
  }
  // A script ending in a screenshot, run twice in fresh data folders into shot_1.png and shot_2.png;
  // the two pictures must be the same.
  void ScriptTwice(const std::string& args, const std::string& script) {
    const std::string file = out.File("script.play");
    WriteFile(file, script + "screenshot " + out.File("shot.png") + "\n");
    for (int i = 1; i <= 2; ++i) {
      TempFolder data;
      Outcome r = Backlot("--size 640x360 --data-dir '" + data.Path() + "' " + args + " --script '" + file + "'");
      ASSERT_EQ(r.status, 0) << r.output;
      std::rename(out.File("shot.png").c_str(), out.File("shot_" + std::to_string(i) + ".png").c_str());
    }
    EXPECT_EQ(ReadFile(out.File("shot_1.png")), ReadFile(out.File("shot_2.png"))) << "two runs differ";
  }
  TempFolder out;
};

TEST_F(ScreenshotTest, SplashAtFiveSecondsIsLegibleAndRepeatable) {
  TwiceInto("--at 5", "--screenshot");
  std::string first = ReadFile(out.File("shot_1.png")), second = ReadFile(out.File("shot_2.png"));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second) << "two runs differ";
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  EXPECT_EQ(p.width, 640);
  EXPECT_GT(DistinctColors(p), 50);
  ExpectText(p, 0.3f, 0.3f, 0.7f, 0.42f, "title BACKLOT");
  ExpectLikeReference(out.File("shot_1.png"), "splash_5s.png");
}

TEST_F(ScreenshotTest, LoadingPanelAfterAClickIsLegibleAndRepeatable) {
  ScriptTwice("--start-scene MainMenu",
              "frames 1\n"
              "click GoToGameplay_Gameplay_Parking\n"
              "expect active LoadingPanel true\n"
              "wait 3\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  EXPECT_GT(DistinctColors(p), 50);
  ExpectText(p, 0.35f, 0.34f, 0.65f, 0.45f, "LOADING");
  // The bar is 30 % full after 3 s: orange at 20 % of its length, the dark track at 60 %.
  auto at = [&](float fx) { return PixelAt(p, static_cast<int>(fx * p.width), static_cast<int>(0.6f * p.height)); };
  Rgb filled = at(0.25f + 0.5f * 0.2f), track = at(0.25f + 0.5f * 0.6f);
  EXPECT_GT(filled.r, 200);
  EXPECT_LT(track.r, 80);
  ExpectLikeReference(out.File("shot_1.png"), "loading_panel.png");
}

TEST_F(ScreenshotTest, ParkingWhileDrivingShowsTheLotTheCarAndTheDrivingScreen) {
  // Mission 1 (parked cars and a wall round the spot), a little over two seconds after the engine
  // start, steering a touch to the right.
  ScriptTwice("--start-scene Gameplay_Parking",
              "pref set CurrentSelectedParkingEvent int 1\n"
              "pref set TotalUnlockedEvents_Parking int 1\n"
              "frames 3\n"
              "click EngineStart_Btn\n"
              "drive 0.5 0.12 0 2.2\n"
              "expect speed > 5\n"
              "expect active Mission_1/Arrow_3D true\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  EXPECT_GT(DistinctColors(p), 200);
  auto box = [&](float x0, float y0, float x1, float y1, auto&& count) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) n += count(PixelAt(p, x, y));
    return n;
  };
  // Sky above, the lot below.
  Rgb sky = PixelAt(p, p.width / 2, p.height / 10), lot = PixelAt(p, p.width / 3, p.height * 3 / 5);
  EXPECT_GT(sky.b, sky.r + 40);
  EXPECT_LT(lot.Luma(), 90);
  // The red car in the middle, its shadow on the lot beside it, and the yellow arrow ahead.
  EXPECT_GT(box(0.4f, 0.4f, 0.6f, 0.7f, [](Rgb c) { return c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b; }), 1500);
  EXPECT_GT(box(0.4f, 0.66f, 0.62f, 0.73f, [&](Rgb c) { return c.Luma() + 25 < lot.Luma(); }), 100);
  EXPECT_GT(box(0.3f, 0.2f, 0.7f, 0.4f, [](Rgb c) { return c.r > 170 && c.g > 140 && c.b < 60; }), 20);
  // The parked cars and the wall round the spot: light grey blocks on the horizon.
  EXPECT_GT(box(0.3f, 0.36f, 0.7f, 0.43f, [&](Rgb c) { return c.Luma() > lot.Luma() + 60 && c.b < c.r + 40; }), 300);
  // The driving screen: the speed in big white figures on the lot, the buttons with their captions.
  auto contrast = [&](float x0, float y0, float x1, float y1) {
    auto [lo, hi] = LumaRange(p, static_cast<int>(x0 * p.width), static_cast<int>(y0 * p.height),
                              static_cast<int>(x1 * p.width), static_cast<int>(y1 * p.height));
    return hi - lo;
  };
  EXPECT_GT(contrast(0.44f, 0.85f, 0.56f, 0.96f), 150) << "speed";
  EXPECT_GT(contrast(0.8f, 0.03f, 0.98f, 0.14f), 150) << "VIEW and pause";
  EXPECT_GT(contrast(0.66f, 0.83f, 0.76f, 0.96f), 120) << "NOS";
  ExpectLikeReference(out.File("shot_1.png"), "parking_driving.png");
}

// The parking screens a player sees, at a desktop window's shape and a phone's, each against its
// reference: the mission's opening (title and goal, before the engine starts), backing out of the
// bay (reverse lamps lit), the win panel and the loading panel on the way in from the menu.
struct ParkingShot {
  const char* name;
  const char* startScene;
  const char* script;
};

const ParkingShot kParkingShots[] = {
    {"parking_opening", "Gameplay_Parking",
     "pref set CurrentSelectedParkingEvent int 1\n"
     "pref set TotalUnlockedEvents_Parking int 1\n"
     "frames 20\n"
     "expect active EngineStart_Btn true\n"},
    {"parking_near_bay", "Gameplay_Parking",
     "pref set CurrentSelectedParkingEvent int 1\n"
     "pref set TotalUnlockedEvents_Parking int 1\n"
     "frames 3\n"
     "click EngineStart_Btn\n"
     "teleport ParkingSpot_1\n"
     "drive -0.5 0 0 1.2\n"
     "expect active PlayerCar/Lights/Reverse_Lights true\n"},
    {"parking_win", "Gameplay_Parking",
     "pref set CurrentSelectedParkingEvent int 1\n"
     "pref set TotalUnlockedEvents_Parking int 1\n"
     "frames 3\n"
     "click EngineStart_Btn\n"
     "teleport ParkingSpot_1\n"
     "wait 5\n"
     "expect active MissionCompleteScreen true\n"},
    {"loading", "MainMenu",
     "frames 1\n"
     "click GoToGameplay_Gameplay_Parking\n"
     "wait 3\n"
     "expect active LoadingPanel true\n"},
};

class ParkingScreenshot : public ::testing::TestWithParam<std::tuple<ParkingShot, const char*>> {
 protected:
  TempFolder out;
};

TEST_P(ParkingScreenshot, MatchesItsReference) {
  const auto& [shot, size] = GetParam();
  const std::string script = out.File("shot.play"), file = out.File("shot.png");
  WriteFile(script, std::string(shot.script) + "screenshot " + file + "\n");
  TempFolder data;
  Outcome r = Backlot(std::string("--size ") + size + " --data-dir '" + data.Path() + "' --start-scene " + shot.startScene +
                      " --script '" + script + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Picture p;
  ASSERT_TRUE(LoadPng(file, p));
  EXPECT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), size);
  EXPECT_GT(DistinctColors(p), 50);
  ExpectLikeReference(file, std::string(shot.name) + "_" + size + ".png");
}

INSTANTIATE_TEST_SUITE_P(Screens, ParkingScreenshot,
                         ::testing::Combine(::testing::ValuesIn(kParkingShots), ::testing::Values("1280x720", "2400x1080")),
                         [](const ::testing::TestParamInfo<ParkingScreenshot::ParamType>& param) {
                           std::string size = std::get<1>(param.param);
                           size[size.find('x')] = '_';
                           return std::string(std::get<0>(param.param).name) + "_" + size;
                         });

TEST_F(ScreenshotTest, PlaytestThroughTheWindowChangesSceneThroughTheLoader) {
  TempFolder data;
  std::string script = std::string(BACKLOT_PLAYTESTS) + "/loading.play";
  Outcome r = Backlot("--size 480x270 --data-dir '" + data.Path() + "' --start-scene MainMenu --script '" + script + "'");
  EXPECT_EQ(r.status, 0) << r.output;
}

TEST_F(ScreenshotTest, AWindowClickHitsWhatCoversTheButton) {
  // Headless clicks go to the button itself; a click through the window lands on the loading
  // panel that covers the scene while it loads.
  std::string script = out.File("covered.play");
  WriteFile(script,
            "frames 1\n"
            "call LoadingManager LoadScene MainMenu\n"
            "frames 1\n"
            "click EngineStart_Btn\n");
  TempFolder a, b;
  Outcome headless = Backlot("--headless --data-dir '" + a.Path() + "' --start-scene Gameplay_Parking --script '" + script + "'");
  EXPECT_EQ(headless.status, 0) << headless.output;
  Outcome window = Backlot("--size 480x270 --data-dir '" + b.Path() + "' --start-scene Gameplay_Parking --script '" + script + "'");
  EXPECT_EQ(window.status, 1) << window.output;
  EXPECT_NE(window.output.find("covered"), std::string::npos) << window.output;
  EXPECT_NE(window.output.find("LoadingPanel"), std::string::npos) << window.output;
}

TEST_F(ScreenshotTest, AWindowClickDuringAFullScreenAdvertLandsOnTheAdvert) {
  std::string script = out.File("advert.play");
  WriteFile(script,
            "frames 1\n"
            "call AdsManager _ShowInterstitialAd\n"
            "wait 0.6\n"
            "call AdsManager _ShowInterstitialAd\n"
            "wait 2.5\n"
            "expect ads interstitial == 1\n"
            "click GoToGameplay_Gameplay_Parking\n");
  TempFolder data;
  Outcome r = Backlot("--size 480x270 --data-dir '" + data.Path() + "' --start-scene MainMenu --script '" + script + "'");
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("covered at"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("full-screen advert"), std::string::npos) << r.output;
}

TEST_F(ScreenshotTest, ScreenshotOptionsComeInPairs) {
  TempFolder data;
  EXPECT_EQ(Backlot("--data-dir '" + data.Path() + "' --screenshot x.png").status, 2);
  EXPECT_EQ(Backlot("--data-dir '" + data.Path() + "' --at 3").status, 2);
  EXPECT_EQ(Backlot("--data-dir '" + data.Path() + "' --size big").status, 2);
}

}  // namespace
}  // namespace backlot::window::testing
