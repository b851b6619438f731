/*
 * Checks the typed preference keys on two levels. Concepts and static_asserts prove while
 * compiling that a key accepts and returns just its own value type, so a mismatch breaks the build
 * before a test runs. The runtime tests then cover the names the per-mission builders produce, the
 * length limits, and a memory-only store written through typed keys and read back through plain
 * names. The last two tests walk keys::AllKeys and hold it against the declared constants and a
 * table of the keys that are not ints, so a new key that is not an int needs a row in that table
 * too.
 */
#include "platform/storage/PrefStore.h"
#include "shell/PrefKeys.h"
#include "shell/Wallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <concepts>
#include <set>
#include <string>
#include <string_view>

namespace backlot {
namespace {

// ---- a wrong type does not compile ----------------------------------------------------------------

template <typename K, typename V>
concept Writable = requires(engine::PrefStore& s, const K& key, const V& value) { s.Set(key, value); };
// A requires-expression that would not compile makes its concept false instead of stopping the
// build. That is what lets the negated asserts below state that a call must be refused.
template <typename K, typename D>
concept ReadableWithDefault = requires(const engine::PrefStore& s, const K& key, const D& def) { s.Get(key, def); };
// same_as compares the exact return type, so a Get that returned an int for a float key would fail
// here although the value converts.
template <typename K, typename T>
concept ReadsAs = requires(const engine::PrefStore& s, const K& key) {
  { s.Get(key) } -> std::same_as<T>;
};
// A typed key is not a bare name: the name forms of the store refuse it.
template <typename K>
concept UsableAsName = requires(engine::PrefStore& s, const K& key) { s.GetInt(key); };
// Passes the key itself to wallet::Add, so this tells which key types may name a balance: int keys
// may, float keys and bare names may not.
template <typename K>
concept WalletBalance = requires(engine::PrefStore& s, const K& key) { wallet::Add(key, 1, s); };

static_assert(Writable<keys::IntKey, int>);
// Float and bool both convert to int silently in C++. A plain int parameter would accept them, so
// the refusal has to come from the key's type.
static_assert(!Writable<keys::IntKey, float>);
static_assert(!Writable<keys::IntKey, bool>);
static_assert(!Writable<keys::IntKey, std::string>);
static_assert(Writable<keys::FloatKey, float>);
// An unsuffixed literal such as 0.5 is a double, so callers must write 0.5f for a float key.
static_assert(!Writable<keys::FloatKey, double>);
static_assert(!Writable<keys::FloatKey, int>);
static_assert(Writable<keys::StringKey, std::string>);
// String keys are the one kind that takes several argument types: literals and views go in, and
// Get still returns std::string.
static_assert(Writable<keys::StringKey, const char*>);
static_assert(Writable<keys::StringKey, std::string_view>);
static_assert(!Writable<keys::StringKey, int>);
// A char is an integer type, not text; a single character has to be passed as a string.
static_assert(!Writable<keys::StringKey, char>);
static_assert(ReadableWithDefault<keys::FloatKey, float>);
// The default has to match the key's type as strictly as a written value does, or a wrong default
// would slip in on the read side.
static_assert(!ReadableWithDefault<keys::FloatKey, double>);
static_assert(!ReadableWithDefault<keys::IntKey, const char*>);
static_assert(ReadsAs<keys::IntKey, int> && ReadsAs<keys::FloatKey, float> && ReadsAs<keys::StringKey, std::string>);
static_assert(!UsableAsName<keys::IntKey>);
static_assert(WalletBalance<keys::IntKey> && !WalletBalance<keys::FloatKey> && !WalletBalance<std::string_view>);
// The declared constants and the per-mission builders carry their types.
static_assert(std::same_as<decltype(keys::TotalCash), const keys::IntKey>);
static_assert(std::same_as<decltype(keys::MusicVol), const keys::FloatKey>);
static_assert(std::same_as<decltype(keys::NextReward_Datetime), const keys::StringKey>);
static_assert(std::same_as<decltype(keys::ParkingStarsKey(0)), keys::IntKey>);
static_assert(std::same_as<decltype(keys::StuntsLevelKey(0)), keys::StringKey>);
// Being built from a prefix and a number does not loosen a key: the mission number is an int, yet
// the key still refuses an int value.
static_assert(!Writable<decltype(keys::StuntsLevelKey(0)), int>);
// Keys are built at compile time.
static_assert(keys::StarsLevelKey(12).Name() == "StarsLevel12");

// ---- names ----------------------------------------------------------------------------------------

TEST(PrefKeysTest, PerMissionKeysAppendThePlainDecimalNumber) {
  struct Case {
    std::string key, expected;
  };
  // Names are copied into std::string because each key is a temporary that is gone once its row is
  // built. The rows cover zero, several digits, a minus sign and both ends of int, where INT_MIN
  // needs the longest number: ten digits and a sign.
  const Case cases[] = {
      {std::string(keys::ParkingStarsKey(0).Name()), "ParkingStars0"},
      {std::string(keys::ParkingStarsKey(7).Name()), "ParkingStars7"},
      {std::string(keys::StuntsLevelKey(11).Name()), "StuntsLevel11"},
      {std::string(keys::StuntsLevelKey(100).Name()), "StuntsLevel100"},
      {std::string(keys::StarsLevelKey(0).Name()), "StarsLevel0"},
      {std::string(keys::StarsLevelKey(10).Name()), "StarsLevel10"},
      {std::string(keys::StarsLevelKey(-5).Name()), "StarsLevel-5"},
      {std::string(keys::ParkingStarsKey(INT_MAX).Name()), "ParkingStars2147483647"},
      {std::string(keys::ParkingStarsKey(INT_MIN).Name()), "ParkingStars-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key, c.expected);
}

TEST(PrefKeysTest, NameLongerThanAKeyHoldsIsRefused) {
  // Exactly kMaxName characters are still accepted and kept whole; one more throws rather than
  // being cut short, since two long names cut to the same text would share an entry.
  const std::string longest(keys::IntKey::kMaxName, 'k');
  EXPECT_EQ(keys::IntKey(longest).Name(), longest);
  EXPECT_THROW(keys::IntKey(longest + "k"), std::length_error);
  // The prefix of a per-mission family has its own limit, checked when the family is made and not
  // when a mission number is added.
  EXPECT_THROW(keys::IntKeyPerMission(std::string(keys::IntKeyPerMission::kMaxPrefix + 1, 'p')), std::length_error);
}

// ---- the store through typed keys ---------------------------------------------------------------

TEST(PrefKeysTest, TypedKeysWriteAndReadTheirOwnType) {
  engine::PrefStore store;  // memory only
  // With no entry and no default given, a read yields the zero value of the key's type: 0, 0.0f or
  // an empty string.
  EXPECT_EQ(store.Get(keys::TotalCash), 0);
  EXPECT_EQ(store.Get(keys::MusicVol), 0.0f);
  EXPECT_EQ(store.Get(keys::NextReward_Datetime), "");
  EXPECT_EQ(store.Get(keys::MusicVol, 1.0f), 1.0f) << "a missing key reads as the default";
  // Follows the reads on purpose: reading a missing key, with or without a default, must not
  // create it.
  EXPECT_FALSE(store.Has(keys::TotalCash));

  store.Set(keys::TotalCash, 250);
  store.Set(keys::MusicVol, 0.25f);
  store.Set(keys::NextReward_Datetime, "2026-12-25 09:00");
  store.Set(keys::StuntsLevelKey(4), std::string("01:05"));
  store.Set(keys::ParkingStarsKey(3), 1);

  EXPECT_EQ(store.Get(keys::TotalCash), 250);
  // The stored 0.25f wins over the 1.0f default now that the key exists.
  EXPECT_EQ(store.Get(keys::MusicVol, 1.0f), 0.25f);
  EXPECT_EQ(store.Get(keys::NextReward_Datetime), "2026-12-25 09:00");
  // The typed forms write the same entries the names reach (the playtest `key` checks read them so).
  EXPECT_EQ(store.TypeOf("TotalCash"), engine::PrefType::Int);
  EXPECT_EQ(store.TypeOf("MusicVol"), engine::PrefType::Float);
  EXPECT_EQ(store.GetString("StuntsLevel4"), "01:05");
  EXPECT_EQ(store.GetInt("ParkingStars3"), 1);
  EXPECT_TRUE(store.Has(keys::ParkingStarsKey(3)));
  // ParkingStars3 exists and begins ParkingStars30, so this shows that lookup compares whole
  // names.
  EXPECT_FALSE(store.Has(keys::ParkingStarsKey(30)));
}

// ---- the registry -------------------------------------------------------------------------------

TEST(PrefKeysTest, RegistryHoldsEveryKeyOnceWithOneType) {
  std::set<std::string_view> seen;
  // insert() reports false in second when the key is already in the set, which marks a repeated
  // row.
  for (const auto& info : keys::AllKeys) EXPECT_TRUE(seen.insert(info.key).second) << info.key << " listed twice";
  // No fixed key can be mistaken for a per-mission key ("StarsLevel" + digits).
  for (const auto& prefix : keys::AllKeys) {
    if (!prefix.perMission) continue;
    for (const auto& fixed : keys::AllKeys)
      if (!fixed.perMission) {
        // Stricter than the digit rule needs: a fixed key that merely starts with a family's
        // prefix fails, whatever follows it.
        EXPECT_FALSE(fixed.key.starts_with(prefix.key)) << fixed.key;
      }
  }
}

TEST(PrefKeysTest, RegistryListsEachTypedKeyOnceWithItsType) {
  // Counts rows instead of finding one, so a missing key (0) and a repeated key (2) both fail the
  // comparison with 1.
  auto listed = [](std::string_view name, bool perMission) {
    return std::count_if(keys::AllKeys.begin(), keys::AllKeys.end(), [&](const keys::KeyInfo& info) {
      return info.key == name && info.perMission == perMission;
    });
  };
  // Dereferences the search result directly, so the name must be in the registry. Both helpers
  // below assert that through listed() first.
  auto typeOf = [](std::string_view name) {
    return std::find_if(keys::AllKeys.begin(), keys::AllKeys.end(), [&](const keys::KeyInfo& k) { return k.key == name; })
        ->type;
  };
  // One constant of each kind, looked up through its own declaration.
  auto expectFixed = [&](const auto& key) {
    using Value = typename std::remove_cvref_t<decltype(key)>::Value;
    // ASSERT_EQ inside a lambda returns from the lambda only: the type lookup is skipped for this
    // key, and the remaining keys are still checked.
    ASSERT_EQ(listed(key.Name(), false), 1) << key.Name();
    EXPECT_EQ(typeOf(key.Name()), keys::TypeOf<Value>()) << key.Name();
  };
  auto expectPerMission = [&](const auto& family) {
    using Value = typename std::remove_cvref_t<decltype(family)>::Value;
    ASSERT_EQ(listed(family.Prefix(), true), 1) << family.Prefix();
    EXPECT_EQ(typeOf(family.Prefix()), keys::TypeOf<Value>()) << family.Prefix();
  };
  expectFixed(keys::TotalCash);
  expectFixed(keys::CurrentAliacing);
  expectFixed(keys::SfxVol);
  expectFixed(keys::Reward_Claim_Datetime);
  expectPerMission(keys::ParkingStarsKey);
  expectPerMission(keys::StuntsLevelKey);
  expectPerMission(keys::StarsLevelKey);

  // The game's non-int keys; every other key is an int.
  struct Typed {
    std::string_view key;
    keys::KeyType type;
  };
  const Typed notInt[] = {
      {"GeneralVol", keys::KeyType::Float},         {"MusicVol", keys::KeyType::Float},
      {"DrivingVol", keys::KeyType::Float},         {"SfxVol", keys::KeyType::Float},
      {"StuntsLevel", keys::KeyType::String},       {"Reward_Claim_Datetime", keys::KeyType::String},
      {"NextReward_Datetime", keys::KeyType::String},
  };
  for (const auto& info : keys::AllKeys) {
    auto it = std::find_if(std::begin(notInt), std::end(notInt), [&](const Typed& t) { return t.key == info.key; });
    // A key absent from the table is expected to be an int: TotalCash finds no row and must be
    // Int, while MusicVol finds one and must be Float.
    EXPECT_EQ(info.type, it == std::end(notInt) ? keys::KeyType::Int : it->type) << info.key;
  }
}

}  // namespace
}  // namespace backlot
