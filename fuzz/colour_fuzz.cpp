// Colour codes as a player's content or a save might hold them: the parser either refuses a code
// with an error or gives channels in 0..1 that match the code's digits.
#include "garage/ColorCode.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// -1 when the two characters are not both hexadecimal digits.
int Pair(std::string_view s, size_t at) {
  int hi = Digit(s[at]), lo = Digit(s[at + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view code(reinterpret_cast<const char*>(data), size);
  bool valid = code.size() >= 6;
  int channels[4] = {-1, -1, -1, 255};
  for (size_t i = 0; valid && i < (code.size() >= 8 ? 4u : 3u); ++i) {
    channels[i] = Pair(code, 2 * i);
    valid = channels[i] >= 0;
  }
  try {
    engine::Color c = backlot::GetColorFromString(code);
    if (!valid) std::abort();  // took a code it should refuse
    const float got[4] = {c.r, c.g, c.b, c.a};
    for (int i = 0; i < 4; ++i)
      if (got[i] != static_cast<float>(channels[i]) / 255.0f || got[i] < 0.0f || got[i] > 1.0f) std::abort();
  } catch (const std::exception& e) {
    if (valid || std::string_view(e.what()).empty()) std::abort();
  }

  // Any run of digits of any length: a value, or an error for a number too large for an int.
  try {
    long long want = 0;
    bool digits = !code.empty();
    for (char ch : code) {
      int d = Digit(ch);
      if (d < 0) digits = false;
      else if (want <= INT32_MAX) want = want * 16 + d;
    }
    int got = backlot::HexToDec(code);
    if (!digits || want > INT32_MAX || got != want) std::abort();
  } catch (const std::exception&) {
  }
  return 0;
}
