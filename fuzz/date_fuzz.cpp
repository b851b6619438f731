// Date texts as the store might hold them (written by another build, or edited): the parser takes
// exactly the one form, and what it takes is written back letter for letter; the command line's
// form differs only by its 'T'. Whatever it takes lies on a whole second.
#include "platform/core/WallClock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// The shape of the form alone: digits and separators in their places.
bool Shaped(std::string_view s, char separator) {
  if (s.size() != 19) return false;
  for (size_t i = 0; i < 19; ++i) {
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? separator : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? !Digit(s[i]) : s[i] != want) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto t = engine::ParseDateTime(text);
  if (t) {
    Require(Shaped(text, ' '));
    Require(std::floor(*t) == *t);
    Require(engine::FormatDateTime(*t) == text);
    Require(engine::FormatDateTime(*t + 0.999) == text);
    Require(*engine::ParseDateTime(engine::FormatDateTime(*t + 86400.0)) == *t + 86400.0 ||
            text.substr(0, 10) == "9999-12-31");
  }
  // The command line's form: the same moment once the 'T' stands where the space was.
  std::string swapped(text);
  if (swapped.size() > 10) swapped[10] = swapped[10] == ' ' ? 'T' : swapped[10] == 'T' ? ' ' : swapped[10];
  const auto c = engine::ParseClockArgument(text);
  if (c) Require(Shaped(text, 'T') && engine::ParseDateTime(swapped) == c);
  if (t) Require(!c && engine::ParseClockArgument(swapped) == t);
  // Any moment at all is written in the form and reads back as its whole second.
  if (size >= sizeof(double)) {
    double any;
    std::memcpy(&any, data, sizeof(double));
    const std::string written = engine::FormatDateTime(any);
    const auto back = engine::ParseDateTime(written);
    Require(back.has_value());
    if (std::isfinite(any) && any > -62135596800.0 && any < 253402300799.0) Require(*back == std::floor(any));
  }
  return 0;
}
