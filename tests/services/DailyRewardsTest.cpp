// The reward calendar on a fixture of its own: three day buttons (cash, diamonds, a special day),
// the claim button and the countdown, on a bare engine driven at 1/60 s with the wall clock set.
#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/core/WallClock.h"
#include "platform/log/Log.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "services/CustomRewardMethods.h"
#include "services/DailyRewardButton.h"
#include "services/DailyRewards.h"
#include "shell/PrefKeys.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace backlot {
namespace {

// Drives the reward calendar through claims, waiting times and damaged stored values. A test may
// first write stored dates and an index, then Start sets the wall clock and loads the scene, and
// frames carry the calendar's periodic checks forward. Two clocks matter: the wall clock decides
// whether a reward is due, while game time decides when the calendar looks. Results are read from
// the preference store, the visible objects and the captured error lines.
constexpr double kFrame = 1.0 / 60.0;
constexpr double kHour = 3600.0;

// The parse result is dereferenced unchecked, so the text must be a valid date and time.
double At(const char* text) { return *engine::ParseDateTime(text); }

struct Day {
  _Reward kind;
  int value;
};

class DailyRewardsTest : public ::testing::Test {
 protected:
  // The bad-value test calls this again for each of its cases to get a new engine with an empty
  // store.
  void SetUp() override { e_ = std::make_unique<engine::Engine>(); }
  void TearDown() override { e_.reset(); }

  engine::PrefStore& Store() { return engine::Prefs(); }
  engine::WallClock& Clock() { return e_->GetService<engine::WallClock>(); }

  // Builds and loads the fixture at the wall-clock moment `now`.
  void Start(const char* now, std::vector<Day> days = {{_Reward::Cash, 250}, {_Reward::Diamond, 5}, {_Reward::Special, 1}}) {
    Clock().Set(At(now));
    e_->RegisterScene("Calendar", [days](engine::Scene&) {
      engine::Engine& e = engine::Eng();
      engine::SceneObject* root = e.CreateObject("DailyRewards");
      auto* calendar = root->Add<DailyRewards>();
      calendar->rewardMethods = root->Add<CustomRewardMethods>();
      calendar->iconCashSprite = "icon_cash";
      calendar->iconDiamondSprite = "icon_diamond";
      calendar->iconSpecialSprite = "icon_gift";
      engine::SceneObject* panel = e.CreateObject("rewardsCanvas");
      calendar->rewardsCanvas = panel;
      for (size_t i = 0; i < days.size(); ++i) {
        engine::SceneObject* b = e.CreateObject("rewardsButton_" + std::to_string(i), panel);
        auto* button = b->Add<engine::Button>();
        auto* day = b->Add<DailyRewardButton>();
        day->_reward = days[i].kind;
        day->rewardDay = static_cast<RewardDay>(i);
        day->rewardValue = days[i].value;
        day->dayText = e.CreateObject("dayText", b)->Add<engine::Text>();
        day->rewardText = e.CreateObject("rewardText", b)->Add<engine::Text>();
        day->rewardIcon = e.CreateObject("rewardIcon", b)->Add<engine::Image>();
        calendar->rewardsButton.push_back(button);
      }
      calendar->claimButton = e.CreateObject("claimButton", panel);
      engine::SceneObject* countdown = e.CreateObject("remainingTimeObject", panel);
      calendar->remainingTimeObject = countdown;
      calendar->Timer = e.CreateObject("Timer", countdown)->Add<engine::Text>();
      // The panel starts hidden, so a test that finds it shown knows that the calendar opened it.
      panel->Hide();
    });
    e_->LoadScene("Calendar");
  }

  // Valid only after Start, which creates the calendar that instance refers to.
  DailyRewards& Calendar() { return *DailyRewards::instance.Get(); }
  engine::SceneObject* Object(const std::string& name) { return e_->Find(name); }
  engine::Button& DayButton(int i) { return *Calendar().rewardsButton[static_cast<size_t>(i)].Get(); }
  // Looks at the parents too, so the claim button counts as not shown while the panel around it is
  // closed.
  bool Shown(const std::string& name) { return Object(name)->ActiveInHierarchy(); }
  std::string TimerText() { return Calendar().Timer.Get()->text; }
  std::vector<bool> Interactable() {
    std::vector<bool> out;
    for (const auto& b : Calendar().rewardsButton) out.push_back(b.Get()->interactable);
    return out;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) e_->Frame(kFrame);
  }
  // Moves the wall clock on and runs one check period (the checks run on game time).
  void After(double seconds) {
    Clock().Advance(seconds);
    Frames(121);
  }

  // Declared before the engine, so it is destroyed after it and outlives any lines written while
  // the engine shuts down.
  testsupport::LogCapture log_;
  std::unique_ptr<engine::Engine> e_;
};

TEST_F(DailyRewardsTest, FreshInstallWaitsOnTheFirstDay) {
  Start("2025-03-14 08:00:00");
  EXPECT_TRUE(Shown("rewardsCanvas"));
  EXPECT_TRUE(Shown("claimButton"));
  EXPECT_FALSE(Shown("remainingTimeObject"));
  EXPECT_EQ(Interactable(), (std::vector<bool>{true, false, false}));
  Frames(3);
  EXPECT_EQ(TimerText(), "") << "no next-reward date yet: nothing is written";
  EXPECT_EQ(Object("rewardsButton_0")->FindChild("dayText")->Get<engine::Text>()->text, "Day 1");
  EXPECT_EQ(Object("rewardsButton_1")->FindChild("rewardText")->Get<engine::Text>()->text, "Diamond: 5");
  EXPECT_EQ(Object("rewardsButton_2")->FindChild("rewardText")->Get<engine::Text>()->text, "Special: 1");
  EXPECT_EQ(Object("rewardsButton_1")->FindChild("rewardIcon")->Get<engine::Image>()->sprite, "icon_diamond");
  EXPECT_EQ(Object("rewardsButton_2")->FindChild("rewardIcon")->Get<engine::Image>()->sprite, "icon_gift");
  // The waiting day is tinted with its normal colour, the others with their disabled one.
  const engine::Button& first = DayButton(0);
  EXPECT_EQ(Object("rewardsButton_0")->FindChild("dayText")->Get<engine::Text>()->color.a, first.normalColor.a);
  EXPECT_EQ(Object("rewardsButton_1")->FindChild("dayText")->Get<engine::Text>()->color.a, DayButton(1).disabledColor.a);
  EXPECT_TRUE(testsupport::ErrorLines({}).empty());
}

TEST_F(DailyRewardsTest, AClaimPaysOnceStoresTheDatesAndCountsDown) {
  Start("2025-03-14 09:00:00");
  Frames(6);  // 0.1 s: the claim comes at 09:00:00.1
  Calendar().ClaimReward();
  Calendar().ClaimReward();  // a second tap in the same frame
  // 250 and not 500: the first claim already used up the reward, so the second tap pays nothing
  // and does not move the index on to 2.
  EXPECT_EQ(Store().Get(keys::TotalCash), 250);
  // Dates are stored in whole seconds, so the 0.1 s is dropped. The next date is the claim plus 24
  // hours, although the reward is ready after 23.
  EXPECT_EQ(Store().Get(keys::Reward_Claim_Datetime), "2025-03-14 09:00:00");
  EXPECT_EQ(Store().Get(keys::NextReward_Datetime), "2025-03-15 09:00:00");
  EXPECT_EQ(Store().Get(keys::Next_Reward_Index), 1);
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, false, false}));
  EXPECT_FALSE(Shown("claimButton"));
  EXPECT_TRUE(Shown("remainingTimeObject"));
  Frames(1);
  // The fraction of a second since the stored claim has already gone from the 24 hours, so the
  // text starts at 23:59:59.
  EXPECT_EQ(TimerText(), "Next Reward: 23:59:59");

  // 22 h 59 min after the claim: still counting down; at 23 h the next check finds it waiting,
  // while the countdown (to claim + 24 h) reads one hour.
  Clock().Set(At("2025-03-15 07:59:00"));
  Frames(121);
  EXPECT_FALSE(Calendar().isRewardReady);
  EXPECT_FALSE(Shown("claimButton"));
  Clock().Set(At("2025-03-15 08:00:00"));
  Frames(1);
  EXPECT_EQ(TimerText(), "Next Reward: 01:00:00");
  // With the single frame above this makes 121, enough for one check after the clock reached 23
  // hours.
  Frames(120);
  EXPECT_TRUE(Calendar().isRewardReady);
  EXPECT_TRUE(Shown("claimButton"));
  // The stored index is 1 now, so the second button is the one waiting.
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, true, false}));
  // Closed without claiming, it opens again at the next check.
  Calendar().CloseDailyRewards();
  EXPECT_FALSE(Shown("rewardsCanvas"));
  Frames(121);
  EXPECT_TRUE(Shown("rewardsCanvas"));

  Calendar().ClaimReward();
  EXPECT_EQ(Store().Get(keys::TotalDiamond), 5);
  // The claim just made was stored in whole seconds, rounded down, so 23 hours later the next
  // check finds the reward due.
  After(23 * kHour);
  Calendar().ClaimReward();  // the special day pays nothing and wraps the calendar
  EXPECT_EQ(Store().Get(keys::TotalCash), 250);
  EXPECT_EQ(Store().Get(keys::TotalDiamond), 5);
  EXPECT_EQ(Store().Get(keys::Next_Reward_Index), 0);
  EXPECT_TRUE(testsupport::ErrorLines({}).empty());
}

TEST_F(DailyRewardsTest, FractionsOfAnHourCount) {
  Store().Set(keys::Reward_Claim_Datetime, "2025-03-14 09:00:00");
  Store().Set(keys::NextReward_Datetime, "2025-03-15 09:00:00");
  Store().Set(keys::Next_Reward_Index, 2);
  // 22 h 59 min 24 s after the claim. Rounding to whole hours would give 23 and open the calendar
  // too early.
  Start("2025-03-15 07:59:24");  // 22.99 h
  EXPECT_FALSE(Calendar().isRewardReady);
  EXPECT_FALSE(Shown("rewardsCanvas"));
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, false, false}));
  // 36 s bring the clock from 07:59:24 to 08:00:00, and the frames that follow contain the check
  // that notices it.
  After(36);  // 23 h exactly
  EXPECT_TRUE(Calendar().isRewardReady);
  EXPECT_EQ(Interactable(), (std::vector<bool>{false, false, true}));
}

// Each fault of the store: its one error line, nothing paid, and no reward for 23 hours when it
// counts as a claim made now.
TEST_F(DailyRewardsTest, BadStoredValuesAreMendedWithALine) {
  struct Case {
    const char* claim;  // nullptr: missing
    const char* next;
    int index;
    const char* line;          // the error line expected (empty: none)
    const char* storedClaim;   // afterwards
    const char* storedNext;
    int storedIndex;
    bool ready;
  };
  // The clock stands at 2025-03-20 10:00:00 in all cases. A sound claim of 03-19 09:00:00 is 25
  // hours old, so the reward stays ready even when the next date or the index has to be mended. An
  // unreadable or future claim is replaced by the current time, so that reward is not ready. 30
  // February has the right form but is no real day, and a next date one second off the claim plus
  // a day is rewritten too.
  const Case cases[] = {
      {"14/03/2025 09:00", "2025-03-15 09:00:00", 1,
       "\"Reward_Claim_Datetime\" holds \"14/03/2025 09:00\", not a date; counting from now", "2025-03-20 10:00:00",
       "2025-03-21 10:00:00", 1, false},
      {"2025-02-30 09:00:00", "", 0, "\"Reward_Claim_Datetime\" holds \"2025-02-30 09:00:00\", not a date; counting from now",
       "2025-03-20 10:00:00", "2025-03-21 10:00:00", 0, false},
      {"2025-03-21 09:00:00", "2025-03-22 09:00:00", 2,
       "\"Reward_Claim_Datetime\" \"2025-03-21 09:00:00\" is later than now (2025-03-20 10:00:00); counting from now",
       "2025-03-20 10:00:00", "2025-03-21 10:00:00", 2, false},
      {"2025-03-19 09:00:00", "next week", 1,
       "\"NextReward_Datetime\" holds \"next week\", not the claim plus one day; rewritten from the claim as \"2025-03-20 09:00:00\"",
       "2025-03-19 09:00:00", "2025-03-20 09:00:00", 1, true},
      {"2025-03-19 09:00:00", "2025-03-20 09:00:01", 1,
       "\"NextReward_Datetime\" holds \"2025-03-20 09:00:01\", not the claim plus one day; rewritten from the claim as \"2025-03-20 09:00:00\"",
       "2025-03-19 09:00:00", "2025-03-20 09:00:00", 1, true},
      {"2025-03-19 09:00:00", "2025-03-20 09:00:00", 7, "\"Next_Reward_Index\" 7 is not a day (0 to 2); back to day 1",
       "2025-03-19 09:00:00", "2025-03-20 09:00:00", 0, true},
      {"2025-03-19 09:00:00", "2025-03-20 09:00:00", -1, "\"Next_Reward_Index\" -1 is not a day (0 to 2); back to day 1",
       "2025-03-19 09:00:00", "2025-03-20 09:00:00", 0, true},
      {"", "", 0, "", "", "", 0, true},  // empty counts as missing
      {nullptr, "soon", 0, "\"NextReward_Datetime\" holds \"soon\", not a date, and nothing was claimed; cleared", nullptr, "",
       0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The store has to start empty for each case: the last one expects no claim key at all,
    // although the case before it wrote one.
    TearDown();
    SetUp();
    // The log capture lasts for the whole test, so lines from the previous case would spoil the
    // count of errors.
    engine::log::ClearCaptured();
    // A null claim leaves the key unset, which differs from storing an empty text; the checks
    // below tell the two apart.
    if (c.claim) Store().Set(keys::Reward_Claim_Datetime, c.claim);
    Store().Set(keys::NextReward_Datetime, c.next);
    Store().Set(keys::Next_Reward_Index, c.index);
    Start("2025-03-20 10:00:00");
    Frames(3);
    const auto errors = testsupport::ErrorLines({});
    if (*c.line) {
      // Stops here on a wrong count, because the next line reads the first entry.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.line), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty());
    }
    if (c.storedClaim) EXPECT_EQ(Store().Get(keys::Reward_Claim_Datetime), c.storedClaim);
    else EXPECT_FALSE(Store().Has(keys::Reward_Claim_Datetime));
    EXPECT_EQ(Store().Get(keys::NextReward_Datetime), c.storedNext);
    EXPECT_EQ(Store().Get(keys::Next_Reward_Index), c.storedIndex);
    EXPECT_EQ(Calendar().isRewardReady, c.ready);
    EXPECT_EQ(Store().Get(keys::TotalCash) + Store().Get(keys::TotalDiamond), 0);
    if (!c.ready) {
      // With the two seconds of frames this ends about 58 s short of 23 hours after the mended
      // claim; the further 60 s below go past it.
      After(23 * kHour - 60);
      EXPECT_FALSE(Calendar().isRewardReady) << "a mended claim counts from now";
      After(60);
      EXPECT_TRUE(Calendar().isRewardReady);
    }
  }
}

TEST_F(DailyRewardsTest, TheClockSetBackWhileRunningCountsFromNow) {
  Start("2025-03-14 09:00:00");
  Calendar().ClaimReward();
  engine::log::ClearCaptured();
  // The stored claim of 09:00:00 now lies two hours ahead of the clock, which the next check has
  // to notice.
  Clock().Advance(-2 * kHour);
  Frames(121);
  // One line, not one per check: the claim is rewritten when the fault is found, so later checks
  // see a valid date.
  ASSERT_EQ(testsupport::ErrorLines({}).size(), 1u);
  // The check two seconds in (game time) found it: 07:00 and those seconds.
  EXPECT_EQ(Store().Get(keys::Reward_Claim_Datetime).substr(0, 18), "2025-03-14 07:00:0");
  EXPECT_EQ(Store().Get(keys::TotalCash), 250);
  After(23 * kHour - 3);
  EXPECT_FALSE(Calendar().isRewardReady);
}

// Fractions are cut off, not rounded: 86399.88 would otherwise become a full day and read
// 00:00:00. Whole days are dropped, so 86461.5 s leave 61 s, or 00:01:01. A negative time is cut
// towards zero and loses its sign, so -3599.9 reads 00:59:59.
TEST(CountdownText, HoursOfTheDayPartNoSign) {
  EXPECT_EQ(FormatCountdown(86399.88), "23:59:59");
  EXPECT_EQ(FormatCountdown(3600.0), "01:00:00");
  EXPECT_EQ(FormatCountdown(86400.0 + 61.5), "00:01:01");
  EXPECT_EQ(FormatCountdown(-3599.9), "00:59:59");
  EXPECT_EQ(FormatCountdown(0.4), "00:00:00");
}

}  // namespace
}  // namespace backlot
