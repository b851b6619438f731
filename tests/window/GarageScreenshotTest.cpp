// The garage through the real `backlot` in a window (offscreen driver): its main screen with the
// car on show and its bars risen, and the upgrade screen, at 1280x720 and 1920x1080, against the
// committed references. BACKLOT_UPDATE_REFERENCES=1 rewrites them instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace backlot::window::testing {
namespace {

struct Case {
  const char* size;
  bool upgrades;
  const char* reference;
};

class GarageScreenshotTest : public ::testing::TestWithParam<Case> {
 protected:
  TempFolder out;
};

TEST_P(GarageScreenshotTest, TheGarageShowsTheCarAndItsScreens) {
  const Case& c = GetParam();
  const std::string script = out.File("garage.play"), shot = out.File("garage.png");
  std::string text =
      "pref set DemoInfo int 1\n"
      "pref set Reward_Claim_Datetime string \"2025-01-01 11:00:00\"\n"
      "pref set NextReward_Datetime string \"2025-01-02 11:00:00\"\n"
      "pref set TotalDiamond int 120\n"
      "wait 1\n"
      "click Garage_Btn\n"
      "wait 2.5\n"
      "ad close\n"
      "wait 4\n"
      "expect text speedValue_Txt \"32%\"\n";
  if (c.upgrades)
    text +=
        "click TuneButton\n"
        "wait 1\n"
        "expect text UpgradeBtninfo_Text \"Upgrade to Stage 2\"\n";
  text += "expect layout-clean\nscreenshot " + shot + "\n";
  std::ofstream(script) << text;
  TempFolder data;
  const std::string command = std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 --size " + c.size +
                              " --data-dir '" + data.Path() + "' --start-scene MainMenu --script '" + script + "' 2>&1";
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
  // The car stands in the middle of the picture, between the list and the card: its body, glass
  // and tyres against the showroom make a strong contrast there.
  auto [lo, hi] = LumaRange(p, p.width * 2 / 5, p.height * 2 / 5, p.width * 3 / 5, p.height * 3 / 5);
  EXPECT_GT(hi - lo, 60) << "the car in the middle";
  ExpectLikeReference(shot, c.reference);
}

INSTANTIATE_TEST_SUITE_P(Sizes, GarageScreenshotTest,
                         ::testing::Values(Case{"1280x720", false, "garage_main_1280x720.png"},
                                           Case{"1280x720", true, "garage_upgrades_1280x720.png"},
                                           Case{"1920x1080", false, "garage_main_1920x1080.png"},
                                           Case{"1920x1080", true, "garage_upgrades_1920x1080.png"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.upgrades ? "Upgrades" : "Main") + "_" +
                                  std::string(param.param.size).substr(0, 4);
                         });

}  // namespace
}  // namespace backlot::window::testing
