// A bus stop broken by the car, through the real `backlot` in a window (offscreen driver): the
// shelter's pieces lie about the pavement. Against the committed reference;
// BACKLOT_UPDATE_REFERENCES=1 rewrites it instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace backlot::window::testing {
namespace {

TEST(StreetLifeScreenshot, ABrokenBusStop) {
  TempFolder out, data;
  const std::string script = out.File("busstop.play"), shot = out.File("busstop.png");
  std::ofstream(script) << "pref set PoliceChaseGameplay int 0\n"
                           "frames 2\n"
                           "click EngineStart_Btn\n"
                           "teleport BusStop_3/pos\n"
                           "frames 2\n"
                           "teleport Pedestrian_5\n"
                           "wait 1.5\n"
                           "expect exists BusStop_3/BrokenBusStop true\n"
                           "screenshot " + shot + "\n";
  const std::string command = std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 --size 1280x720 --data-dir '" + data.Path() +
                              "' --start-scene Gameplay_City --script '" + script + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << output;
  Picture p;
  ASSERT_TRUE(LoadPng(shot, p));
  EXPECT_GT(DistinctColors(p), 50);
  ExpectLikeReference(shot, "street_broken_bus_stop.png");
}

}  // namespace
}  // namespace backlot::window::testing
