// The reward calendar across restarts of the real game: a claim, a start later that day still
// counting down on the next day, and a start 23 hours after the claim waiting on it.
#include "tests/app/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace backlot {
namespace {

class DailyRestart : public ::testing::Test {
 protected:
  // One run of the calendar's developer scene at the wall-clock moment `clock`.
  int Run(const std::string& clock, const std::string& script) {
    const std::string path = dir_.File("s.play");
    std::ofstream(path) << script;
    apptest::ChildSetup setup;
    setup.err = dir_.File("err.txt");
    return apptest::RunProcess({BACKLOT_EXE, "--headless", "--data-dir", dir_.File("data"), "--start-scene",
                                "DailyRewardsTest", "--clock", clock, "--script", path},
                               setup);
  }
  std::string Errors() {
    std::ifstream in(dir_.File("err.txt"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testsupport::ScratchFolder dir_{"bl_daily"};
};

TEST_F(DailyRestart, ClaimDatesAndDaySurviveRestarts) {
  ASSERT_EQ(Run("2025-03-14T09:00:00", "frames 2\nclick claimButton\nexpect pref TotalCash == 250\nframes 2\n"), 0) << Errors();
  ASSERT_EQ(Run("2025-03-14T20:00:00",
                "frames 2\n"
                "expect pref Reward_Claim_Datetime == \"2025-03-14 09:00:00\"\n"
                "expect pref NextReward_Datetime == \"2025-03-15 09:00:00\"\n"
                "expect pref Next_Reward_Index == 1\n"
                "expect active rewardsCanvas false\n"
                "click OpenDailyRewards\n"
                "expect active remainingTimeObject true\n"
                "expect active claimButton false\n"
                "expect text Timer \"Next Reward: 12:59:59\"\n"
                "expect interactable rewardsButton_1 false\n"),
            0)
      << Errors();
  ASSERT_EQ(Run("2025-03-15T08:00:00",
                "frames 2\n"
                "expect active rewardsCanvas true\n"
                "expect interactable rewardsButton_1 true\n"
                "click claimButton\n"
                "expect pref TotalCash == 750\n"
                "expect pref Next_Reward_Index == 2\n"
                "frames 2\n"),
            0)
      << Errors();
  EXPECT_EQ(Run("2025-03-15T08:00:01", "frames 1\nexpect pref TotalCash == 750\nexpect active rewardsCanvas false\n"), 0)
      << Errors();
  // A wall clock that is no date stops the start, naming the option.
  EXPECT_EQ(Run("2025-02-30T08:00:00", "frames 1\n"), 2);
  EXPECT_NE(Errors().find("--clock wants a local date and time"), std::string::npos) << Errors();
}

}  // namespace
}  // namespace backlot
