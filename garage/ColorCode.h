#pragma once
// Paint colour codes: six or eight hexadecimal digits, two per channel, red, green, blue and
// alpha, with no prefix ("FF8000", "FF800080").
#include "platform/math/Math.h"

#include <string_view>

namespace backlot {

// Value of a string of hexadecimal digits (0-9, a-f, A-F). Throws on any other character, on an
// empty string and on a value that does not fit in an int.
int HexToDec(std::string_view hex);
// HexToDec(hex) / 255.
float HexToFloatNormalized(std::string_view hex);
// The colour of a code; alpha is 1 without its two digits. A seventh digit alone and anything
// after the eighth are ignored. Throws for a code shorter than six characters or a bad digit.
engine::Color GetColorFromString(std::string_view hexString);

}  // namespace backlot
