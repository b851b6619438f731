/*
 * Reads and changes integer balances held in the store. The cash and diamond functions only pick
 * the key; Add and TrySpend do the work, and no balance is cached here.
 */
#include "shell/Wallet.h"

#include "platform/log/Log.h"
#include "shell/PrefKeys.h"

#include <cstdint>
#include <limits>

namespace backlot::wallet {

int Cash(engine::PrefStore& store) { return store.Get(keys::TotalCash); }
int Diamonds(engine::PrefStore& store) { return store.Get(keys::TotalDiamond); }

void Add(const keys::IntKey& key, int amount, engine::PrefStore& store) {
  if (amount < 0) {
    engine::log::Error("Wallet: refused to add {} to {}; spending goes through TrySpend", amount, key.Name());
    return;
  }
  // Widened before adding because int overflow is undefined: 2147483647 + 1 becomes 2147483648
  // here and is then cut back to 2147483647.
  int64_t sum = static_cast<int64_t>(store.Get(key)) + amount;
  if (sum > std::numeric_limits<int>::max()) sum = std::numeric_limits<int>::max();
  store.Set(key, static_cast<int>(sum));
}

void AddCash(int amount, engine::PrefStore& store) { Add(keys::TotalCash, amount, store); }
void AddDiamonds(int amount, engine::PrefStore& store) { Add(keys::TotalDiamond, amount, store); }

bool TrySpend(const keys::IntKey& key, int price, engine::PrefStore& store) {
  // A negative price would pass the balance check and pay out: 50 - (-20) gives 70.
  if (price < 0) return false;
  int balance = store.Get(key);
  // A price equal to the balance is accepted and leaves 0.
  if (balance < price) return false;
  store.Set(key, balance - price);
  return true;
}

bool TrySpendCash(int price, engine::PrefStore& store) { return TrySpend(keys::TotalCash, price, store); }
bool TrySpendDiamonds(int price, engine::PrefStore& store) { return TrySpend(keys::TotalDiamond, price, store); }

std::string FormatBalance(int value) {
  if (value >= 0 && value < 10) return "0" + std::to_string(value);
  return std::to_string(value);
}

}  // namespace backlot::wallet
