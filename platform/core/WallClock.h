#pragma once
// The game's wall clock: the local date and time the game reads (daily rewards). It starts from
// the command line's --clock, else from the system's local time in a window, else from a fixed
// date (so a headless run repeats), and then moves with each frame's real time (not the scaled
// game time: a paused game still waits for its next reward).
//
// Dates are local civil time without a time zone: a moment is the number of seconds since
// 1970-01-01 00:00:00 of the local calendar, fractions included. There is one text form for a
// date, "yyyy-MM-dd HH:mm:ss" (24-hour, e.g. "2025-03-14 09:05:30"), one writer and one strict
// parser of it; the store keeps dates in that form.
#include "platform/core/Engine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Seconds since 1970-01-01 00:00:00, local calendar; may be negative (years 1 to 9999 are dates).
using LocalTime = double;

inline constexpr double kSecondsPerDay = 86400.0;

// "yyyy-MM-dd HH:mm:ss" of the whole second at or before `t` (fractions are dropped, never
// rounded up). Years outside 1..9999 are clamped to that range's ends.
std::string FormatDateTime(LocalTime t);
// The moment a text of exactly that form names: 19 characters, four-digit year 0001..9999, month
// 01..12, a day that exists in that month (2025-02-29 does not, 2024-02-29 does), hours 00..23,
// minutes and seconds 00..59. Anything else (a missing zero, trailing text, another separator)
// reads as nothing.
std::optional<LocalTime> ParseDateTime(std::string_view text);
// The command line's form "yyyy-MM-ddTHH:mm:ss" (a 'T' between date and time), otherwise as
// strict as ParseDateTime.
std::optional<LocalTime> ParseClockArgument(std::string_view text);
// The system's local date and time now.
LocalTime SystemLocalTime();

class WallClock : public Service {
 public:
  // 2025-01-01 12:00:00, where a run starts unless told otherwise.
  static constexpr LocalTime kDefaultStart = 1735732800.0;

  explicit WallClock(Engine& engine);

  // The local date and time now, fractions of a second included.
  LocalTime Now() const { return now_; }
  // Sets the clock; the next frame reads exactly this moment, later frames move on from it.
  void Set(LocalTime t);
  // Moves the clock by `seconds` (negative: back), at once.
  void Advance(double seconds) { now_ += seconds; }

 private:
  LocalTime now_ = kDefaultStart;
  bool holdNextFrame_ = false;  // a Set happened: the next frame does not move the clock
};

inline WallClock& Wall() { return Eng().GetService<WallClock>(); }

}  // namespace engine
