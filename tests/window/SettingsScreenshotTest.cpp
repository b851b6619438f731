// The settings card through the real `backlot` in a window (offscreen driver), fresh and after a
// press of every cycling button and the steering wheel's tile, at 1280x720 and 1920x1080, against
// the committed references. BACKLOT_UPDATE_REFERENCES=1 rewrites them instead.
#include "tests/window/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace backlot::window::testing {
namespace {

struct Case {
  const char* size;
  bool pressed;
  const char* reference;
};

class SettingsScreenshotTest : public ::testing::TestWithParam<Case> {
 protected:
  TempFolder out;
};

// A scheme tile's plain corner (clear of its icon), as fractions of the picture: the tiles sit
// 280 units below the card's centre, 560, 350 and 140 units left of it, on a 1920 x 1080 canvas.
Rgb TileCorner(const Picture& p, float tileX) {
  const float x = (960.0f + tileX - 62.0f) / 1920.0f, y = (540.0f + 280.0f - 35.0f) / 1080.0f;
  return PixelAt(p, static_cast<int>(x * p.width), static_cast<int>(y * p.height));
}
bool Green(Rgb c) { return c.g > 200 && c.r < 60 && c.b < 60; }
bool White(Rgb c) { return c.r > 230 && c.g > 230 && c.b > 230; }

TEST_P(SettingsScreenshotTest, TheCardShowsItsChoices) {
  const Case& c = GetParam();
  const std::string script = out.File("settings.play"), shot = out.File("settings.png");
  std::string text = "frames 2\n";
  if (c.pressed)
    text +=
        "click SetQuality\n"
        "click SetAntialiacing\n"
        "click SetShadowSettings\n"
        "click steering_img\n"
        "expect text GraphicsQuality_Text \"Medium\"\n"
        "expect text Antialiacing_Text \"2x\"\n"
        "expect text Shadows_Text \"Enabled\"\n";
  text += "wait 0.6\nexpect layout-clean\nscreenshot " + shot + "\n";
  std::ofstream(script) << text;
  TempFolder data;
  const std::string command = std::string("'") + BACKLOT_EXE + "' --size " + c.size + " --data-dir '" + data.Path() +
                              "' --start-scene SettingsTest --script '" + script + "' 2>&1";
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
  // The chosen scheme's tile is green, the others white.
  const Rgb arrows = TileCorner(p, -560.0f), wheel = TileCorner(p, -350.0f), tilt = TileCorner(p, -140.0f);
  EXPECT_TRUE(Green(c.pressed ? wheel : arrows)) << "chosen tile";
  EXPECT_TRUE(White(c.pressed ? arrows : wheel)) << "the previous or an unchosen tile";
  EXPECT_TRUE(White(tilt)) << "tilt tile";
  ExpectLikeReference(shot, c.reference);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SettingsScreenshotTest,
                         ::testing::Values(Case{"1280x720", false, "settings_fresh_1280.png"},
                                           Case{"1280x720", true, "settings_pressed_1280.png"},
                                           Case{"1920x1080", false, "settings_fresh_1920.png"},
                                           Case{"1920x1080", true, "settings_pressed_1920.png"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.pressed ? "Pressed" : "Fresh") + "_" +
                                  std::string(param.param.size).substr(0, 4);
                         });

}  // namespace
}  // namespace backlot::window::testing
