/*
 * Checks the wallet's rules for spending, adding and displaying balances, with memory-only stores
 * passed in explicitly. Spending must be all or nothing, adding must refuse negative amounts and
 * stop at INT_MAX, and both currencies must follow the same rules without touching each other. The
 * display test needs no store, as it only formats numbers.
 */
#include "platform/log/Log.h"
#include "platform/storage/PrefStore.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace backlot {
namespace {

class WalletTest : public ::testing::Test {
 protected:
  testsupport::LogCapture log_;
  engine::PrefStore store;  // memory only
};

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
    for (const keys::IntKey& key : {keys::TotalCash, keys::TotalDiamond}) {
      // A new store for each currency and case, so no balance carries over and an unwritten key is
      // truly missing.
      engine::PrefStore s;
      if (c.balance) s.Set(key, *c.balance);
      bool spent = key == keys::TotalCash ? wallet::TrySpendCash(c.price, s) : wallet::TrySpendDiamonds(c.price, s);
      EXPECT_EQ(spent, c.spent) << key.Name() << " " << c.balance.value_or(-1) << " - " << c.price;
      EXPECT_EQ(s.Get(key), c.after) << key.Name();
      // Where the balance was never written, a refused spend must leave no entry behind, not even
      // one holding 0.
      EXPECT_EQ(s.Has(key), c.balance.has_value()) << key.Name() << ": a refused spend must not create the key";
    }
  }
}

TEST_F(WalletTest, ShortPurchaseLeavesEveryKeyAlone) {
  store.Set(keys::TotalCash, 40);
  store.Set(keys::TotalDiamond, 100);
  EXPECT_FALSE(wallet::TrySpendCash(50, store));
  // One more than the 100 held is refused, and the same balance then pays a price of exactly 100
  // below.
  EXPECT_FALSE(wallet::TrySpendDiamonds(101, store));
  EXPECT_EQ(store.Get(keys::TotalCash), 40);
  EXPECT_EQ(store.Get(keys::TotalDiamond), 100);
  EXPECT_TRUE(wallet::TrySpendDiamonds(100, store));
  // Cash still reads 40 after the diamonds are spent, so the two balances are separate.
  EXPECT_EQ(store.Get(keys::TotalCash), 40);
  EXPECT_EQ(wallet::Diamonds(store), 0);
}

TEST_F(WalletTest, AddsAccumulateRefuseNegativesAndStopAtTheTop) {
  wallet::AddCash(100, store);
  wallet::AddCash(50, store);
  wallet::AddDiamonds(3, store);
  wallet::Add(keys::IntKey{"DailyCash"}, 25, store);  // a daily reward naming its own key
  EXPECT_EQ(wallet::Cash(store), 150);
  EXPECT_EQ(wallet::Diamonds(store), 3);
  EXPECT_EQ(store.GetInt("DailyCash"), 25);

  // Refused as a whole: the balance stays at 150 instead of dropping to -50 or 0, and the refusal
  // logs the one error counted below.
  wallet::AddCash(-200, store);
  EXPECT_EQ(wallet::Cash(store), 150);
  EXPECT_EQ(engine::log::ErrorCount(), 1u);

  // Only 1 of the 5 fits below INT_MAX. The balance must stop there, since a plain int addition
  // would overflow.
  store.Set(keys::TotalDiamond, INT_MAX - 1);
  wallet::AddDiamonds(5, store);
  EXPECT_EQ(wallet::Diamonds(store), INT_MAX);
}

TEST(FormatBalanceTest, BelowTenGetsOneLeadingZero) {
  struct Case {
    int value;
    const char* shown;
  };
  // Only 0 to 9 are padded. Negative values print as they are, so -3 does not become -03, and
  // larger numbers get no separators.
  const Case cases[] = {{0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {99, "99"}, {1250, "1250"},
                        {INT_MAX, "2147483647"}, {-3, "-3"}, {-12, "-12"}};
  for (const auto& c : cases) EXPECT_EQ(wallet::FormatBalance(c.value), c.shown) << c.value;
}

}  // namespace
}  // namespace backlot
