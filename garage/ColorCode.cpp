/*
 * Turns paint codes into colours. GetColorFromString cuts a code into two-digit pieces, HexToDec
 * builds a whole number from each one digit at a time, and HexToFloatNormalized divides that by
 * 255, so "80" gives 128 / 255, about 0.502. Bad input leaves as an exception, and nothing is kept
 * between calls.
 */
#include "garage/ColorCode.h"

#include <fmt/format.h>

#include <limits>
#include <stdexcept>

namespace backlot {

int HexToDec(std::string_view hex) {
  if (hex.empty()) throw std::invalid_argument("an empty text is not a hexadecimal number");
  long long value = 0;
  for (char ch : hex) {
    int digit;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    else
      throw std::invalid_argument(fmt::format("'{}' is not a hexadecimal number", hex));
    value = value * 16 + digit;
    // Tested after each digit, so value stays far below the limit of long long however long the
    // text is: "7FFFFFFF" passes, "80000000" throws.
    if (value > std::numeric_limits<int>::max())
      throw std::out_of_range(fmt::format("hexadecimal number '{}' is too large", hex));
  }
  return static_cast<int>(value);
}

float HexToFloatNormalized(std::string_view hex) { return static_cast<float>(HexToDec(hex)) / 255.0f; }

engine::Color GetColorFromString(std::string_view hexString) {
  if (hexString.size() < 6)
    throw std::invalid_argument(
        fmt::format("colour code '{}' is too short: it needs six or eight hexadecimal digits", hexString));
  engine::Color c;
  c.r = HexToFloatNormalized(hexString.substr(0, 2));
  c.g = HexToFloatNormalized(hexString.substr(2, 2));
  c.b = HexToFloatNormalized(hexString.substr(4, 2));
  c.a = hexString.size() >= 8 ? HexToFloatNormalized(hexString.substr(6, 2)) : 1.0f;
  return c;
}

}  // namespace backlot
