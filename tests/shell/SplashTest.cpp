/*
 * Follows the splash scene from loading to the opening of the menu. The first test looks at the
 * stored keys straight after the load; the second attaches a recorder that notes time, bar and
 * text in each late step, runs until MainMenu is active, then checks the whole recording against
 * the expected timeline. Recording first and judging afterwards lets the checks know which frame
 * was the last one.
 */
#include "ShellTestUtil.h"
#include "platform/render/Screen.h"
#include "platform/ui/Graphics.h"
#include "shell/PrefKeys.h"
#include "shell/Splash.h"

#include <fmt/format.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace backlot::test {
namespace {

// What the splash shows at the end of each frame (late step: after tweens and sequences, before
// the scene change of that frame).
struct SplashFrame {
  double time;
  bool barShown;
  float barValue;
  std::string text;
};

// Must sit on the object that holds the Splash, since it finds it through its own owner, and out
// must be set before the next frame because OnLateFrame writes through it unchecked.
class SplashRecorder : public engine::Component {
 public:
  std::vector<SplashFrame>* out = nullptr;
  void OnLateFrame() override {
    auto* splash = Owner()->Get<Splash>();
    auto* bar = splash->sliderBar.Get();
    out->push_back({engine::GameClock().GameTime(), bar->Owner()->ActiveInHierarchy(), bar->Value(),
                    splash->loadingText->text});
  }
};

using SplashTest = ShellTest;

TEST_F(SplashTest, StartUpResetsItsKeysWhateverTheyHeld) {
  // The unset case has to come first: the store is kept between rounds, so after one load the keys
  // exist.
  const std::optional<int> before[] = {std::nullopt, 0, 1, 5, -7};
  for (auto value : before) {
    if (value) {
      Store().Set(keys::RateUsPanel, *value);
      Store().Set(keys::ShowRatePanel, *value);
      Store().Set(keys::GameSound, *value);
    }
    E().LoadScene("Splash");
    // No frame runs before these reads, so the reset has to happen while the scene loads. Has() is
    // needed as well, since a missing key would also read as 0.
    for (auto key : {keys::RateUsPanel, keys::ShowRatePanel, keys::GameSound}) {
      EXPECT_TRUE(Store().Has(key)) << key.Name();
      EXPECT_EQ(Store().Get(key), 0) << key.Name() << " held " << value.value_or(-1);
    }
  }
  EXPECT_EQ(E().GetService<engine::Screen>().SleepTimeout(), engine::Screen::NeverSleep);
}

TEST_F(SplashTest, BarWaitsTwoSecondsFillsForTenAndTheMenuOpensAtTheEnd) {
  std::vector<SplashFrame> frames;
  E().LoadScene("Splash");
  ASSERT_TRUE(Splash::instance);
  Obj("Splash")->Add<SplashRecorder>()->out = &frames;

  double menuAt = 0;
  // The comma expression stores the time of the first frame that ends in MainMenu, then yields
  // true to stop the run.
  ASSERT_TRUE(RunUntil([&] { return E().ActiveSceneName() == "MainMenu" ? (menuAt = Now(), true) : false; }, 13.0));
  EXPECT_GE(menuAt, 12.4);
  EXPECT_LE(menuAt, 12.6);
  EXPECT_FALSE(Splash::instance) << "the splash goes with its scene";
  ASSERT_NE(Splash::Run(), nullptr);
  EXPECT_FALSE(Splash::Run()->isFirstTimeAppOpenShow) << "the menu's first visit after the splash took the flag";

  // About 12.5 s at 60 frames a second gives some 750 records. The lower bound also keeps back()
  // and the loop from working on an empty recording.
  ASSERT_GT(frames.size(), 700u);
  EXPECT_DOUBLE_EQ(frames.back().time, menuAt) << "the switch comes on the frame the fill completes";
  float lastPercent = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const SplashFrame& f = frames[i];
    // Between 2.0 and 2.05 s, three frames, the bar may be hidden or shown; outside that window
    // its state is fixed.
    if (f.time < 2.0 || f.time >= 2.05) {
      EXPECT_EQ(f.barShown, f.time >= 2.05) << f.time;
    }
    // Half a second after the bar appears it is still empty. Filling from 2.5 s for ten seconds
    // gives the 12.5 s at which the menu is expected.
    if (f.time < 2.5) {
      EXPECT_EQ(f.barValue, 0.0f) << f.time;
      EXPECT_EQ(f.text, "") << f.time;
    }
    bool last = i + 1 == frames.size();
    // Works both ways: the last frame must show 100%, and no earlier frame may, so rounding up too
    // soon fails.
    EXPECT_EQ(f.text == "100%", last) << "at " << f.time << " the text shows " << f.text;
    EXPECT_EQ(f.barValue == 1.0f, last) << f.time;
    if (f.text.empty()) continue;
    // Plain decimal digits and a percent sign, never going back.
    ASSERT_EQ(f.text.back(), '%') << f.text;
    float percent = std::strtof(f.text.c_str(), nullptr);
    // strtof stops at the percent sign, and printing the number again must give the same text. A
    // form such as 07% would come back as 7% and fail.
    EXPECT_EQ(f.text, fmt::format("{}%", percent));
    EXPECT_GE(percent, lastPercent) << f.time;
    lastPercent = percent;
  }
}

}  // namespace
}  // namespace backlot::test
