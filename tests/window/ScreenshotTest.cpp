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

// A reward claimed an hour before the runs' clock: the calendar stays shut over the menu.
#define kRecentClaim                                                   \
  "pref set Reward_Claim_Datetime string \"2025-01-01 11:00:00\"\n" \
  "pref set NextReward_Datetime string \"2025-01-02 11:00:00\"\n"

// Every run reads the same wall clock (the headless default), so the daily rewards repeat.
Outcome Backlot(const std::string& args) {
  std::string command = std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 " + args + " 2>&1";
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

void WriteFile(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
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
              "pref set DemoInfo int 1\n" kRecentClaim
              "frames 1\n"
              "click GoToEventSelection\n"
              "click ParkingEvents_Btn\n"
              "click ParkingEventsPanel/Mission_0\n"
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
              "pref set CurrentShadows int 1\n"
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
     "ads none\n"
     "pref set DemoInfo int 1\n" kRecentClaim
     "frames 1\n"
     "click GoToEventSelection\n"
     "click ParkingEvents_Btn\n"
     "click ParkingEventsPanel/Mission_0\n"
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


TEST_F(ScreenshotTest, CityFromTheSpawnPointShowsTheAvenueTheBuildingsAndTheCar) {
  // Free roam, just after the engine start: the camera behind the car looking up the avenue.
  ScriptTwice("--start-scene Gameplay_City",
              "pref set PoliceChaseGameplay int 0\n"
              "pref set CurrentShadows int 1\n"
              "frames 3\n"
              "click EngineStart_Btn\n"
              "wait 1.5\n"
              "expect camera PlayerCamera behind\n");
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
  // Sky at the top middle, between the avenue's buildings; the dark avenue under the car.
  Rgb sky = PixelAt(p, p.width / 2, p.height / 12), road = PixelAt(p, p.width / 2, p.height * 17 / 20);
  EXPECT_GT(sky.b, sky.r + 30);
  EXPECT_LT(road.Luma(), 110);
  // Buildings rise on both sides of the avenue: light façades well above the horizon.
  for (float x0 : {0.02f, 0.7f})
    EXPECT_GT(box(x0, 0.15f, x0 + 0.28f, 0.45f, [&](Rgb c) { return c.Luma() > 110 && std::abs(c.b - c.r) < 60; }), 800) << x0;
  // The car in the middle of the lower half: its paint stands out from the grey asphalt.
  EXPECT_GT(box(0.4f, 0.45f, 0.6f, 0.75f, [&](Rgb c) { return std::abs(c.r - road.r) + std::abs(c.g - road.g) + std::abs(c.b - road.b) > 90; }),
            800);
  ExpectLikeReference(out.File("shot_1.png"), "city_spawn.png");
}

// The menu part-way through the game at `size`: the main screen, the mode selection, both lists
// and the rate prompt, each legible and like its reference.
void MenuScreensAt(const char* size, TempFolder& out) {
  struct Shot {
    const char* name;
    const char* before;  // the clicks that open the screen
    float x0, y0, x1, y1;  // where text must show (fractions of the picture, y down)
  };
  const Shot shots[] = {
      {"menu_rate_prompt", "", 0.3f, 0.4f, 0.7f, 0.6f},
      {"menu_main", "click RateLater\n", 0.35f, 0.78f, 0.65f, 0.92f},
      {"menu_selection", "click GoToEventSelection\n", 0.3f, 0.3f, 0.7f, 0.7f},
      {"menu_parking_list", "click ParkingEvents_Btn\n", 0.1f, 0.3f, 0.9f, 0.7f},
      {"menu_stunt_list", "click ParkingEventsBack_Btn\nclick StuntsEvents_Btn\n", 0.1f, 0.3f, 0.9f, 0.7f},
  };
  {
    std::string script =
        "pref set DemoInfo int 1\n" kRecentClaim
        "pref set RatingCounter int 2\n"
        "pref set TotalCash int 2450\n"
        "pref set TotalDiamond int 7\n"
        "pref set TotalUnlockedEvents_Parking int 3\n"
        "pref set ParkingStars0 int 1\n"
        "pref set ParkingStars1 int 1\n"
        "pref set TotalUnlockedEvents_Stunts int 2\n"
        "pref set StarsLevel0 int 3\n"
        "pref set StuntsLevel0 string 00:58\n"
        "pref set StarsLevel1 int 1\n"
        "pref set StuntsLevel1 string 01:42\n"
        "frames 2\n";
    for (const Shot& shot : shots)
      script += std::string(shot.before) + "wait 0.8\nscreenshot " + out.File(std::string(shot.name) + ".png") + "\n";
    const std::string file = out.File("menu.play");
    WriteFile(file, script + "expect active StuntsEventsPanel true\n");
    TempFolder data;
    Outcome r = Backlot(std::string("--size ") + size + " --data-dir '" + data.Path() + "' --start-scene MainMenu --ads none --script '" +
                        file + "'");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const Shot& shot : shots) {
      SCOPED_TRACE(shot.name);
      const std::string png = out.File(std::string(shot.name) + ".png");
      Picture p;
      ASSERT_TRUE(LoadPng(png, p));
      EXPECT_GT(DistinctColors(p), 30);
      ExpectText(p, shot.x0, shot.y0, shot.x1, shot.y1, shot.name);
      ExpectLikeReference(png, std::string(shot.name) + "_" + size + ".png");
    }
  }
}

TEST_F(ScreenshotTest, MenuScreensAtALaptopsSize) { MenuScreensAt("1280x720", out); }

TEST_F(ScreenshotTest, MenuScreensAtADesktopsSize) { MenuScreensAt("1920x1080", out); }

TEST_F(ScreenshotTest, StuntCourseAtAHammerShowsTheGantryTheHammerAndTheNarrowRoad) {
  // Course 3 from its first checkpoint, between two hammers: the next one swings over the narrow
  // road 30 m ahead, the drop and the valley below on either side.
  ScriptTwice("--start-scene Gameplay_Stunts",
              "pref set CurrentSelectedStuntEvent int 3\n"
              "pref set TotalUnlockedEvents_Stunts int 3\n"
              "frames 3\n"
              "click EngineStart_Btn\n"
              "teleport Course_3/Checkpoint_3_0\n"
              "wait 1\n"
              "expect active MissionFailedScreen false\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  EXPECT_GT(DistinctColors(p), 150);
  auto box = [&](float x0, float y0, float x1, float y1, auto&& count) {
    int n = 0;
    for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
      for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) n += count(PixelAt(p, x, y));
    return n;
  };
  // The sky above (beside the stopwatch); the hammer's red head ahead, over the road.
  Rgb sky = PixelAt(p, p.width / 6, p.height / 12);
  EXPECT_GT(sky.b, sky.r + 30);
  EXPECT_GT(box(0.25f, 0.2f, 0.75f, 0.6f, [](Rgb c) { return c.r > 120 && c.r > 2 * c.g && c.r > 2 * c.b; }), 60) << "the hammer";
  ExpectLikeReference(out.File("shot_1.png"), "stunts_hammer.png");
}

TEST_F(ScreenshotTest, StuntCompletionPanelShowsThreeStarsAndTheRewards) {
  // Course 0 finished at once: 00:00, three stars, all shown 3.5 s after the line.
  ScriptTwice("--start-scene Gameplay_Stunts",
              "pref set CurrentSelectedStuntEvent int 0\n"
              "frames 3\n"
              "click EngineStart_Btn\n"
              "teleport FinishLine\n"
              "wait 3.8\n"
              "expect active starFX_2 true\n"
              "expect pref StarsLevel0 == 3\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  // Three gold stars in a row across the panel's middle.
  int stars = 0;
  bool inStar = false;
  const int row = [&] {
    for (int y = p.height / 5; y < p.height * 4 / 5; ++y) {
      int yellow = 0;
      for (int x = 0; x < p.width; ++x) {
        Rgb c = PixelAt(p, x, y);
        yellow += c.r > 180 && c.g > 140 && c.b < 90;
      }
      if (yellow > p.width / 12) return y;
    }
    return -1;
  }();
  ASSERT_GE(row, 0) << "no row of stars";
  for (int x = 0; x < p.width; ++x) {
    Rgb c = PixelAt(p, x, row);
    const bool yellow = c.r > 180 && c.g > 140 && c.b < 90;
    if (yellow && !inStar) ++stars;
    inStar = yellow;
  }
  EXPECT_EQ(stars, 3);
  ExpectLikeReference(out.File("shot_1.png"), "stunts_three_stars.png");
}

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
            "click GoToEventSelection\n");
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

TEST_F(ScreenshotTest, BillboardMidTurnShowsTwoFacesOfEverySlat) {
  // The scenery test scene 5 s + 60/70 s in: Billboard_4's seven slats stand at 60 degrees, each
  // showing the edge of its first picture's strip and of the next one.
  ScriptTwice("--start-scene SceneryTest",
              "wait 5.857\n"
              "expect angle Billboard_4/Slat_3 y > 58\n"
              "expect angle Billboard_4/Slat_3 y < 62\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  // Across the middle billboard's face the colour changes at every slat's edge and its middle:
  // many more changes than the one picture the face shows at rest.
  int changes = 0;
  Rgb last = PixelAt(p, p.width * 41 / 100, p.height * 45 / 100);
  for (int x = p.width * 41 / 100; x < p.width * 59 / 100; ++x) {
    const Rgb c = PixelAt(p, x, p.height * 45 / 100);
    changes += std::abs(c.r - last.r) + std::abs(c.g - last.g) + std::abs(c.b - last.b) > 90;
    last = c;
  }
  EXPECT_GE(changes, 10);
  ExpectLikeReference(out.File("shot_1.png"), "billboard_mid_turn.png");
}

TEST_F(ScreenshotTest, CalendarWaitingOnTheThirdDay) {
  ScriptTwice("--start-scene DailyRewardsTest",
              "pref set Reward_Claim_Datetime string \"2024-12-31 10:00:00\"\n"
              "pref set NextReward_Datetime string \"2025-01-01 10:00:00\"\n"
              "pref set Next_Reward_Index int 2\n"
              "wait 1\n"
              "expect active claimButton true\n"
              "expect interactable rewardsButton_2 true\n"
              "expect interactable rewardsButton_1 false\n");
  if (HasFatalFailure()) return;
  Picture p;
  ASSERT_TRUE(LoadPng(out.File("shot_1.png"), p));
  // The third day's texts are bright, the others' greyed: the brightest pixel of its card against
  // that of its neighbour's.
  auto brightest = [&](float x0, float x1) {
    return LumaRange(p, static_cast<int>(x0 * p.width), static_cast<int>(0.33f * p.height), static_cast<int>(x1 * p.width),
                     static_cast<int>(0.6f * p.height))
        .second;
  };
  EXPECT_GT(brightest(0.35f, 0.43f), 200) << "day 3";
  EXPECT_LT(brightest(0.24f, 0.32f), 170) << "day 2";
  ExpectLikeReference(out.File("shot_1.png"), "calendar_day_3.png");
}

}  // namespace
}  // namespace backlot::window::testing
