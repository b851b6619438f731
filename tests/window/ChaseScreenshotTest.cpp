// The police chase in the city through the real `backlot` in a window (offscreen driver) at
// 1280x720: the player's car stood still after the engine start until the police came alongside,
// then a shot from behind it with the police cars by it and their light bars lit, against the
// committed reference. BACKLOT_UPDATE_REFERENCES=1 rewrites it instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace backlot::window::testing {
namespace {

std::string RunCommand(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  *status = pclose(pipe);
  return output;
}

TEST(ChaseScreenshotTest, APoliceCarWithItsLightBarLitStandsByThePlayersCar) {
  TempFolder out, data;
  const std::string script = out.File("chase.play"), shot = out.File("chase.png");
  // The wait for the police in long frames (the same game time in fewer pictures), the last
  // moments at the usual rate.
  std::ofstream(script) << "pref set PoliceChaseGameplay int 1\n"
                           "pref set CurrentShadows int 1\n"
                           "frames 3\n"
                           "click EngineStart_Btn\n"
                           "frame-time 0.05\n"
                           "drive 0 0 1 40\n"
                           "frame-time 0.0166667\n"
                           "drive 0 0 1 0.3\n"
                           "expect distance PlayerCar PoliceCar_* <= 8\n"
                           "expect camera PlayerCamera behind\n"
                           "screenshot " +
                               shot + "\n";
  int status = -1;
  const std::string output = RunCommand(std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 --size 1280x720 --data-dir '" +
                                     data.Path() + "' --start-scene Gameplay_City --script '" + script + "'",
                                 &status);
  ASSERT_EQ(status, 0) << output;
  Picture p;
  ASSERT_TRUE(LoadPng(shot, p));
  EXPECT_GT(DistinctColors(p), 200);
  // The light bars' blue halves are lit at this moment: pure blue, unlike the sky or anything
  // else in the street (the red halves would look like the car's brake lights).
  int lit = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = PixelAt(p, x, y);
      lit += c.b > 180 && c.r < 70 && c.g < 90;
    }
  EXPECT_GT(lit, 200) << "no light bar lit in the picture";
  ExpectLikeReference(shot, "city_chase_1280x720.png");
}

}  // namespace
}  // namespace backlot::window::testing
