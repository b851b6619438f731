#pragma once
// A stored key together with the one type it is stored with: the store's Get and Set take the key
// and fix the value's type from it, so a write of another type does not compile. The name is held
// inside the key (no allocation, no view into a temporary), so a key built at run time, such as a
// per-mission key, is the same small value type as a fixed one.
#include <concepts>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

template <typename T>
concept PrefValue = std::same_as<T, int> || std::same_as<T, float> || std::same_as<T, std::string>;

// True when `V` may be written under a key of type `T`: exactly an int for an int key (not a bool),
// exactly a float for a float key (0.5 without the f is a double and is refused), text for a
// string key.
template <typename V, typename T>
concept PrefWritable =
    PrefValue<T> &&
    ((std::same_as<T, std::string> && std::convertible_to<const V&, std::string_view> &&
      !std::same_as<std::remove_cvref_t<V>, std::nullptr_t>) ||
     (!std::same_as<T, std::string> && std::same_as<std::remove_cvref_t<V>, T>));

template <PrefValue T>
class PrefKey {
 public:
  using Value = T;
  // Longest name a key can have. A longer one is a compile error in a constant and a
  // std::length_error at run time.
  static constexpr size_t kMaxName = 55;

  constexpr explicit PrefKey(std::string_view name) { Append(name); }

  constexpr std::string_view Name() const { return {chars_, size_}; }
  // This key's name followed by `number` in decimal, no leading zeros ("ParkingStars" and 7 give
  // "ParkingStars7", -5 gives "ParkingStars-5").
  constexpr PrefKey WithNumber(int number) const {
    PrefKey out = *this;
    char digits[12]{};
    size_t n = 0;
    long long v = number;
    const bool negative = v < 0;
    if (negative) v = -v;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    if (negative) digits[n++] = '-';
    char ordered[12]{};
    for (size_t i = 0; i < n; ++i) ordered[i] = digits[n - 1 - i];
    out.Append(std::string_view(ordered, n));
    return out;
  }

  friend constexpr bool operator==(const PrefKey& a, const PrefKey& b) { return a.Name() == b.Name(); }

 private:
  constexpr void Append(std::string_view more) {
    if (more.size() > kMaxName - size_) throw std::length_error("key name longer than PrefKey::kMaxName");
    for (char c : more) chars_[size_++] = c;
  }

  char chars_[kMaxName]{};
  size_t size_ = 0;
};

// A family of keys, one per number (a mission, a car): the prefix followed by the number.
template <PrefValue T>
class NumberedPrefKey {
 public:
  using Value = T;
  // Room for any int after the prefix ("-2147483648"), so building a key never fails at run time.
  static constexpr size_t kMaxPrefix = PrefKey<T>::kMaxName - 11;

  constexpr explicit NumberedPrefKey(std::string_view prefix) : prefix_(prefix) {
    if (prefix.size() > kMaxPrefix) throw std::length_error("key prefix longer than NumberedPrefKey::kMaxPrefix");
  }

  constexpr PrefKey<T> operator()(int number) const { return prefix_.WithNumber(number); }
  constexpr std::string_view Prefix() const { return prefix_.Name(); }

 private:
  PrefKey<T> prefix_;
};

}  // namespace engine
