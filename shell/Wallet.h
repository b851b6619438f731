#pragma once
// The two balances, cash ("TotalCash") and diamonds ("TotalDiamond"), changed by read-modify-write
// of the store in one step. Both start at 0. A spend first checks that the balance covers the
// price and changes nothing when it does not, so a balance never goes below 0.
// Every function works on the current engine's store unless given another one.
#include "platform/storage/PrefStore.h"
#include "platform/storage/Prefs.h"
#include "shell/PrefKeys.h"

#include <string>

namespace backlot::wallet {

int Cash(engine::PrefStore& store = engine::Prefs());
int Diamonds(engine::PrefStore& store = engine::Prefs());

// Adds `amount` to the integer balance under `key` (daily rewards name their own keys).
// A negative amount is refused (logged, nothing changes): taking goes through TrySpend.
// The sum stops at the largest int rather than wrapping round.
void Add(const keys::IntKey& key, int amount, engine::PrefStore& store = engine::Prefs());
void AddCash(int amount, engine::PrefStore& store = engine::Prefs());
void AddDiamonds(int amount, engine::PrefStore& store = engine::Prefs());

// Takes `price` from the balance under `key` when the balance covers it and returns true;
// otherwise (or for a negative price) changes nothing, writes nothing, and returns false.
bool TrySpend(const keys::IntKey& key, int price, engine::PrefStore& store = engine::Prefs());
bool TrySpendCash(int price, engine::PrefStore& store = engine::Prefs());
bool TrySpendDiamonds(int price, engine::PrefStore& store = engine::Prefs());

// How a balance is shown: its decimal digits, with one "0" in front below 10
// (0 -> "00", 7 -> "07", 10 -> "10", 1250 -> "1250"). Negative values cannot arise; they show
// as plain decimals ("-3") rather than getting a stray "0" in front.
std::string FormatBalance(int value);

}  // namespace backlot::wallet
