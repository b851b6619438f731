// The showroom through the garage camera in a window: the car on its turntable among the tool
// wall, the tyre racks and the pillars, and the close view of the car's right side once a drag has
// brought the camera round and its door button has opened the door, each at a laptop's and a
// desktop's size, like their references.
//
// BACKLOT_UPDATE_REFERENCES=1 rewrites the reference pictures instead of comparing with them.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>

namespace backlot::window::testing {
namespace {

struct Outcome {
  int status = -1;
  std::string output;
};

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

class GarageCamScreenshotTest : public ::testing::TestWithParam<const char*> {
 protected:
  TempFolder out;
};

TEST_P(GarageCamScreenshotTest, ShowroomAndTheOpenDoorMatchTheirReferences) {
  const std::string size = GetParam();
  const std::string showroom = out.File("showroom.png"), door = out.File("door.png");
  const std::string script = out.File("garage.play");
  {
    std::ofstream s(script);
    s << "frames 2\nwait 1\nscreenshot " << showroom << "\n"
      << "drag OrbitDragArea 500 0 1\nwait 1\nexpect active rightDoorButton true\n"
      << "click rightDoorButton\nwait 0.5\nexpect angle Car_0/Door_FR y <= 300.01\nscreenshot " << door << "\n";
  }
  TempFolder data;
  Outcome r = Backlot("--size " + size + " --data-dir '" + data.Path() + "' --start-scene GarageCamTest --ads none --script '" + script + "'");
  ASSERT_EQ(r.status, 0) << r.output;
  for (const auto& [png, name] : {std::pair{showroom, "garagecam_showroom"}, std::pair{door, "garagecam_door"}}) {
    SCOPED_TRACE(name);
    Picture p;
    ASSERT_TRUE(LoadPng(png, p));
    EXPECT_GT(DistinctColors(p), 200);
    // The car stands in the middle: a wide range of light and dark there (paint, glass, tyres).
    auto [lo, hi] = LumaRange(p, p.width * 2 / 5, p.height * 2 / 5, p.width * 3 / 5, p.height * 3 / 5);
    EXPECT_GT(hi - lo, 80);
    ExpectLikeReference(png, std::string(name) + "_" + size + ".png");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GarageCamScreenshotTest, ::testing::Values("1280x720", "1920x1080"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return param.index == 0 ? std::string("Laptop") : std::string("Desktop");
                         });

}  // namespace
}  // namespace backlot::window::testing
