/*
 * Converts between date text and seconds since 1970, and moves the game's clock by real time once
 * per frame. Parse checks form and ranges before DaysFromCivil makes a day number, and
 * FormatDateTime goes back through CivilFromDays. Those two have to stay exact inverses, sharing
 * the March-based year and the offset 719468.
 */
#include "platform/core/WallClock.h"

#include <fmt/format.h>

#include <cmath>
#include <ctime>

namespace engine {

namespace {

// Days from 1970-01-01 to y-m-d of the proleptic Gregorian calendar, and back (the classic
// era-based conversion: 400-year eras of 146097 days, years counted from March).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
  // gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
  int64_t year;
  unsigned month, day;
};

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days: day 1460 closes year 3, and (1460 - 1) / 365 gives 3 where
  // 1460 / 365 would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool Leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(int64_t y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}

// The number of `count` digits at `at`, or -1.
int Digits(std::string_view s, size_t at, size_t count) {
  // Reads without a bounds check, so Parse has to verify the length first.
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

const double kFirst = static_cast<double>(DaysFromCivil(1, 1, 1)) * kSecondsPerDay;
const double kLast = static_cast<double>(DaysFromCivil(9999, 12, 31)) * kSecondsPerDay + 86399.0;

std::optional<LocalTime> Parse(std::string_view text, char separator) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != separator || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
  const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  // The lower bounds also refuse the -1 that Digits returns. The month has to pass here before
  // DaysInMonth uses it as an index.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  if (static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(mo))) return std::nullopt;
  const int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  return static_cast<double>(days) * kSecondsPerDay + h * 3600.0 + mi * 60.0 + s;
}

}  // namespace

std::string FormatDateTime(LocalTime t) {
  if (!(t >= kFirst)) t = kFirst;  // NaN too
  if (t > kLast) t = kLast;
  const double whole = std::floor(t);
  const int64_t total = static_cast<int64_t>(whole);
  int64_t days = total / 86400, secs = total % 86400;
  // Division truncates towards zero, so times before 1970 need a borrow: -1 gives day 0 and second
  // -1, which become day -1 and 86399, or 1969-12-31 23:59:59.
  if (secs < 0) secs += 86400, --days;
  const Civil c = CivilFromDays(days);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", c.year, c.month, c.day, secs / 3600, secs / 60 % 60, secs % 60);
}

std::optional<LocalTime> ParseDateTime(std::string_view text) { return Parse(text, ' '); }

std::optional<LocalTime> ParseClockArgument(std::string_view text) { return Parse(text, 'T'); }

LocalTime SystemLocalTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const std::time_t secs = ts.tv_sec;
  std::tm local{};
  localtime_r(&secs, &local);
  // tm_year counts from 1900 and tm_mon from 0. The local fields are encoded as they stand, so the
  // zone offset is already part of the result.
  const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday));
  return static_cast<double>(days) * kSecondsPerDay + local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         ts.tv_nsec * 1e-9;
}

WallClock::WallClock(Engine& engine) {
  engine.AddHook(FramePhase::Begin, [this, &engine] {
    // The flag is used up by one frame, however many times Set was called before it.
    if (holdNextFrame_) {
      holdNextFrame_ = false;
      return;
    }
    now_ += engine.GetTime().UnscaledDelta();
  });
}

void WallClock::Set(LocalTime t) {
  now_ = t;
  holdNextFrame_ = true;
}

}  // namespace engine
