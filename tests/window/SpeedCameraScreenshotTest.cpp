// The city's speed cameras through the real `backlot` in a window (offscreen driver), against the
// committed references: a camera's sign read from the road (its world-space lettering), the success
// panel over the frozen game, and the failure banner one step into its run.
// BACKLOT_UPDATE_REFERENCES=1 rewrites the references instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

namespace backlot::window::testing {
namespace {

// Free roam, the car started, from the 80 km/h camera's run-up (SpeedCamera_2).
#define kFromTheRunUp                          \
  "pref set PoliceChaseGameplay int 0\n"     \
  "pref set CurrentShadows int 1\n"          \
  "frames 3\n"                               \
  "click EngineStart_Btn\n"                  \
  "teleport SpeedCamera_2/RunUp\n"

// A crawl of a second: a touch of throttle, then rolling (holds the car near 30 km/h).
#define kCrawl "drive 0.07 0 0 0.3\ndrive 0 0 0 0.7\n"

struct Shot {
  const char* name;
  const char* size;  // the sign needs the pixels to be read; the screens read at a small size too
  const char* script;
};

const Shot kShots[] = {
    // Stopped about 25 m short of the camera, the sign up to the right of the road.
    {"speedcam_sign", "1280x720",
     kFromTheRunUp "drive 1 0 0 1.2\n" kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl kCrawl
                   "drive 0 0 1 1.5\n"
                   "expect speed == 0\n"
                   "expect distance PlayerCar SpeedCamera_2 > 15\n"
                   "expect distance PlayerCar SpeedCamera_2 < 40\n"
                   "wait 1\n"},
    // Through the 35 km/h camera at full throttle, two seconds on: frozen behind the panel.
    {"speedcam_success", "640x360",
     "pref set PoliceChaseGameplay int 0\n"
     "pref set CurrentShadows int 1\n"
     "frames 3\n"
     "click EngineStart_Btn\n"
     "teleport SpeedCamera_0/RunUp\n"
     "drive 1 0 0 6.4\n"
     "wait 2\n"
     "expect active SpeedCamSuccessPanel true\n"
     "expect timescale == 0\n"
     "expect text SpeedCamRewardText \"+150\"\n"},
    // Coasting through the 80 km/h camera at 55: the banner shows the speed driven.
    {"speedcam_failed", "640x360",
     kFromTheRunUp "drive 1 0 0 2.8\n"
                   "drive 0 0 0 6.5\n"
                   "wait 1.2\n"
                   "expect active SpeedCamFailedAnim/CurrentSpeed true\n"
                   "expect text SpeedCamCurrentSpeedText \"55 KM/h\"\n"},
};

// Test names carry the shot's name, not its bytes.
void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }

struct Outcome {
  int status = -1;
  std::string output;
};

Outcome Backlot(const std::string& args) {
  const std::string command = std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 " + args + " 2>&1";
  Outcome run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Pixels in a box (fractions of the picture) that `pick` accepts.
template <typename F>
int Count(const Picture& p, float x0, float y0, float x1, float y1, F&& pick) {
  int n = 0;
  for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
    for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) n += pick(PixelAt(p, x, y)) ? 1 : 0;
  return n;
}
bool White(Rgb c) { return c.r > 215 && c.g > 215 && c.b > 215; }
bool SignBlue(Rgb c) { return c.b > c.r + 50 && c.b > c.g + 15; }

class SpeedCameraScreenshot : public ::testing::TestWithParam<Shot> {
 protected:
  TempFolder out;
};

TEST_P(SpeedCameraScreenshot, MatchesItsReference) {
  const Shot& shot = GetParam();
  const std::string script = out.File("shot.play"), file = out.File("shot.png");
  std::ofstream(script) << shot.script << "screenshot " << file << "\n";
  TempFolder data;
  const Outcome r = Backlot(std::string("--size ") + shot.size + " --data-dir '" + data.Path() + "' --start-scene Gameplay_City --script '" + script + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  Picture p;
  ASSERT_TRUE(LoadPng(file, p));
  EXPECT_GT(DistinctColors(p), 100);
  const std::string name = shot.name;
  if (name == "speedcam_sign") {
    // The blue board up to the right, white lettering on it.
    const int blue = Count(p, 0.5f, 0.0f, 1.0f, 0.6f, SignBlue);
    EXPECT_GT(blue, 1500) << "the sign's board";
    EXPECT_GT(Count(p, 0.5f, 0.0f, 1.0f, 0.6f, White), 150) << "the sign's lettering";
  } else {
    // The panel or the banner: a dark card with light text across the middle or the top.
    const float y0 = name == "speedcam_failed" ? 0.0f : 0.25f, y1 = name == "speedcam_failed" ? 0.45f : 0.75f;
    const int area = static_cast<int>(0.5f * (y1 - y0) * static_cast<float>(p.width * p.height));
    EXPECT_GT(Count(p, 0.25f, y0, 0.75f, y1, [](Rgb c) { return c.Luma() < 60; }), area / 4) << "the card";
    EXPECT_GT(Count(p, 0.25f, y0, 0.75f, y1, [](Rgb c) { return c.Luma() > 200; }), area / 100) << "its text";
  }
  ExpectLikeReference(file, name + ".png");
}

INSTANTIATE_TEST_SUITE_P(City, SpeedCameraScreenshot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace backlot::window::testing
