#include "platform/log/Log.h"
#include "platform/storage/PrefStore.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <string>

namespace backlot {
namespace {

class WalletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::log::SetConsole(false);
    engine::log::ClearCaptured();
  }
  void TearDown() override { engine::log::SetConsole(true); }
  engine::PrefStore store;  // memory only
};

TEST(PrefKeysTest, PerMissionKeysAppendThePlainDecimalNumber) {
  struct Case {
    std::string key, expected;
  };
  const Case cases[] = {
      {keys::ParkingStarsKey(0), "ParkingStars0"},   {keys::ParkingStarsKey(7), "ParkingStars7"},
      {keys::StuntsLevelKey(11), "StuntsLevel11"},   {keys::StuntsLevelKey(100), "StuntsLevel100"},
      {keys::StarsLevelKey(0), "StarsLevel0"},       {keys::StarsLevelKey(10), "StarsLevel10"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

TEST(PrefKeysTest, RegistryHoldsEveryKeyOnceWithOneType) {
  std::set<std::string_view> seen;
  for (const auto& info : keys::AllKeys) EXPECT_TRUE(seen.insert(info.key).second) << info.key << " listed twice";
  // No fixed key can be mistaken for a per-mission key ("StarsLevel" + digits).
  for (const auto& prefix : keys::AllKeys) {
    if (!prefix.perMission) continue;
    for (const auto& fixed : keys::AllKeys)
      if (!fixed.perMission) {
        EXPECT_FALSE(fixed.key.starts_with(prefix.key)) << fixed.key;
      }
  }
}

TEST_F(WalletTest, SpendChangesTheBalanceOnlyWhenItCoversThePrice) {
  struct Case {
    std::optional<int> balance;  // nullopt: key never written
    int price;
    bool spent;
    int after;
  };
  const Case cases[] = {
      {std::nullopt, 5, false, 0},  // fresh install
      {4, 5, false, 4},             // one short
      {5, 5, true, 0},              // exactly enough
      {1250, 300, true, 950},
      {10, -3, false, 10},  // a negative price would be a gift
  };
  for (const auto& c : cases) {
    for (std::string_view key : {keys::TotalCash, keys::TotalDiamond}) {
      engine::PrefStore s;
      if (c.balance) s.SetInt(key, *c.balance);
      bool spent = key == keys::TotalCash ? wallet::TrySpendCash(c.price, s) : wallet::TrySpendDiamonds(c.price, s);
      EXPECT_EQ(spent, c.spent) << key << " " << c.balance.value_or(-1) << " - " << c.price;
      EXPECT_EQ(s.GetInt(key), c.after) << key;
      EXPECT_EQ(s.HasKey(key), c.balance.has_value()) << key << ": a refused spend must not create the key";
    }
  }
}

TEST_F(WalletTest, ShortPurchaseLeavesEveryKeyAlone) {
  store.SetInt(keys::TotalCash, 40);
  store.SetInt(keys::TotalDiamond, 100);
  EXPECT_FALSE(wallet::TrySpendCash(50, store));
  EXPECT_FALSE(wallet::TrySpendDiamonds(101, store));
  EXPECT_EQ(store.GetInt(keys::TotalCash), 40);
  EXPECT_EQ(store.GetInt(keys::TotalDiamond), 100);
  EXPECT_TRUE(wallet::TrySpendDiamonds(100, store));
  EXPECT_EQ(store.GetInt(keys::TotalCash), 40);
  EXPECT_EQ(wallet::Diamonds(store), 0);
}

TEST_F(WalletTest, AddsAccumulateRefuseNegativesAndStopAtTheTop) {
  wallet::AddCash(100, store);
  wallet::AddCash(50, store);
  wallet::AddDiamonds(3, store);
  wallet::Add("DailyCash", 25, store);  // a daily reward naming its own key
  EXPECT_EQ(wallet::Cash(store), 150);
  EXPECT_EQ(wallet::Diamonds(store), 3);
  EXPECT_EQ(store.GetInt("DailyCash"), 25);

  wallet::AddCash(-200, store);
  EXPECT_EQ(wallet::Cash(store), 150);
  EXPECT_EQ(engine::log::ErrorCount(), 1u);

  store.SetInt(keys::TotalDiamond, INT_MAX - 1);
  wallet::AddDiamonds(5, store);
  EXPECT_EQ(wallet::Diamonds(store), INT_MAX);
}

TEST(FormatBalanceTest, BelowTenGetsOneLeadingZero) {
  struct Case {
    int value;
    const char* shown;
  };
  const Case cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {99, "99"}, {1250, "1250"},
                        {INT_MAX, "2147483647"}, {-3, "-3"}, {-12, "-12"}};
  for (const auto& c : cases) EXPECT_EQ(wallet::FormatBalance(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace backlot
