// The customisation screens through the real `backlot` in a window (offscreen driver): the paint
// screen previewing Blue on car 0 (its price, its buy and video buttons, its mark) and the rim
// screen previewing the disc wheel, against the committed references.
// BACKLOT_UPDATE_REFERENCES=1 rewrites them instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace backlot::window::testing {
namespace {

struct Shot {
  const char* name;
  const char* steps;
};

class CustomisationScreenshotTest : public ::testing::TestWithParam<Shot> {
 protected:
  TempFolder out;
};

TEST_P(CustomisationScreenshotTest, MatchesItsReference) {
  const Shot& shot = GetParam();
  const std::string script = out.File("custom.play"), png = out.File("custom.png");
  // A reward claimed an hour before the runs' clock keeps the calendar shut over the menu.
  std::ofstream(script) << "pref set DemoInfo int 1\n"
                           "pref set Reward_Claim_Datetime string \"2025-01-01 11:00:00\"\n"
                           "pref set NextReward_Datetime string \"2025-01-02 11:00:00\"\n"
                           "wait 1\nclick Garage_Btn\nwait 2.5\nad close\nwait 4\nclick Customization_Btn\n"
                        << shot.steps << "wait 1.5\nscreenshot " << png << "\n";
  TempFolder data;
  const std::string command = std::string("'") + BACKLOT_EXE + "' --clock 2025-01-01T12:00:00 --size 1280x720 --data-dir '" +
                              data.Path() + "' --start-scene MainMenu --script '" + script + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << output;
  Picture p;
  ASSERT_TRUE(LoadPng(png, p));
  EXPECT_GT(DistinctColors(p), 50);
  ExpectLikeReference(png, std::string(shot.name) + "_1280x720.png");
}

INSTANTIATE_TEST_SUITE_P(Screens, CustomisationScreenshotTest,
                         ::testing::Values(Shot{"custom_paint_blue",
                                                "click PaintCustomization_Btn\nclick ApplyBodyPaint_7\n"
                                                "expect text ShowColorsPrice_Txt \"1000\"\nexpect active SaveColorData_Btn true\n"
                                                "expect active UnlockPaintReward_btn true\nexpect active ApplyBodyPaint_7/Tick true\n"},
                                           Shot{"custom_rims_disc",
                                                "click RimsCustomization_Btn\nclick ApplyWheels_2\n"
                                                "expect text ShowRimsPrice_Txt \"1800\"\nexpect active SaveRimsData_Btn true\n"
                                                "expect active ApplyWheels_2/Tick true\n"}),
                         [](const ::testing::TestParamInfo<Shot>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace backlot::window::testing
