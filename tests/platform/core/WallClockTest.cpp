// The wall clock: its one date form read and written, and how it moves with frames, sets and
// advances.
#include "platform/core/Engine.h"
#include "platform/core/WallClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using engine::FormatDateTime;
using engine::ParseDateTime;

// The leap years carry this list: 2000 has a 29 February because 400 divides it, while 2100-03-01
// follows a February of only 28 days. Years 0001 and 9999 are the two ends that the writer clamps
// to in the next test.
TEST(DateForm, RoundTripsAcrossCalendarEdges) {
  for (const char* text : {"2025-01-01 12:00:00", "2025-03-14 09:05:30", "2024-02-29 23:59:59", "2000-02-29 00:00:00",
                           "1970-01-01 00:00:00", "1969-12-31 23:59:59", "0001-01-01 00:00:00", "9999-12-31 23:59:59",
                           "2100-03-01 00:00:00"}) {
    auto t = ParseDateTime(text);
    // An ASSERT, because the next line reads through t and must not run when parsing gave nothing.
    ASSERT_TRUE(t) << text;
    EXPECT_EQ(FormatDateTime(*t), text);
  }
  EXPECT_EQ(*ParseDateTime("2025-01-01 12:00:00"), engine::WallClock::kDefaultStart);
  // Days run on without gaps across a month, a leap day and a year.
  EXPECT_EQ(*ParseDateTime("2024-03-01 00:00:00") - *ParseDateTime("2024-02-28 00:00:00"), 2 * 86400.0);
  EXPECT_EQ(*ParseDateTime("2025-03-01 00:00:00") - *ParseDateTime("2025-02-28 00:00:00"), 86400.0);
  EXPECT_EQ(*ParseDateTime("2026-01-01 00:00:00") - *ParseDateTime("2025-12-31 23:59:59"), 1.0);
}

TEST(DateForm, WriterDropsFractionsNeverRoundsUp) {
  const double t = *ParseDateTime("2025-03-14 09:00:00");
  EXPECT_EQ(FormatDateTime(t + 0.999), "2025-03-14 09:00:00");
  // A millisecond before nine belongs to the second before, so the writer must round down. The
  // next case asks the same just before 1970, where cutting towards zero would give the wrong
  // second if the count is negative there.
  EXPECT_EQ(FormatDateTime(t - 0.001), "2025-03-14 08:59:59");
  EXPECT_EQ(FormatDateTime(*ParseDateTime("1969-12-31 23:59:59") + 0.5), "1969-12-31 23:59:59");
  // Moments beyond the four-digit years clamp to the last one that can be written. NaN compares
  // false with every number, so it needs its own way to a valid date, here the earliest.
  EXPECT_EQ(FormatDateTime(1e300), "9999-12-31 23:59:59");
  EXPECT_EQ(FormatDateTime(std::nan("")), "0001-01-01 00:00:00");
}

TEST(DateForm, ParserRefusesEverythingElse) {
  for (const char* text :
       {"", "2025-02-30 10:00:00", "2025-02-29 10:00:00", "1900-02-29 10:00:00", "2025-04-31 10:00:00",
        "2025-13-01 10:00:00", "2025-00-01 10:00:00", "2025-01-00 10:00:00", "2025-01-01 24:00:00",
        "2025-01-01 10:60:00", "2025-01-01 10:00:60", "0000-01-01 10:00:00", "2025-01-01 10:00:00 ",
        "2025-01-01 10:00:00x", " 2025-01-01 10:00:00", "2025-1-01 10:00:00", "2025-01-01T10:00:00",
        "2025/01/01 10:00:00", "2025-01-01 10:00", "+025-01-01 10:00:00", "2025-01-01 1a:00:00",
        "3/14/2025 9:05:30 AM", "2025-01-01 10:00:00.5"})
    EXPECT_FALSE(ParseDateTime(text)) << '"' << text << '"';
  // This form wants a T where the other wants a space, and each parser refuses the other's
  // separator. The calendar rules still hold, so 30 February fails here too.
  EXPECT_TRUE(engine::ParseClockArgument("2025-03-14T09:05:30"));
  EXPECT_FALSE(engine::ParseClockArgument("2025-03-14 09:05:30"));
  EXPECT_FALSE(engine::ParseClockArgument("2025-02-30T09:05:30"));
}

TEST(WallClockTest, MovesWithRealFrameTimeAndHoldsTheFrameAfterASet) {
  engine::Engine e;
  auto& clock = e.GetService<engine::WallClock>();
  EXPECT_EQ(clock.Now(), engine::WallClock::kDefaultStart);
  e.GetTime().SetTimeScale(0);  // a paused game: the wall clock still moves
  e.Frame(0.5);
  EXPECT_DOUBLE_EQ(clock.Now(), engine::WallClock::kDefaultStart + 0.5);
  e.Frame(2.0);  // longer than the game clock's longest step: the wall clock takes all of it
  EXPECT_DOUBLE_EQ(clock.Now(), engine::WallClock::kDefaultStart + 2.5);

  const double set = *ParseDateTime("2025-03-14 09:00:00");
  clock.Set(set);
  e.Frame(0.25);
  EXPECT_EQ(clock.Now(), set) << "the frame after a set reads the set moment";
  e.Frame(0.25);
  EXPECT_DOUBLE_EQ(clock.Now(), set + 0.25);
  // Unlike Set, Advance holds no frame back, and it may go backwards: set + 0.25 - 3600.5 is set -
  // 3600.25, or 07:59:59.75, which prints without its fraction.
  clock.Advance(-3600.5);
  EXPECT_DOUBLE_EQ(clock.Now(), set - 3600.25);
  EXPECT_EQ(FormatDateTime(clock.Now()), "2025-03-14 07:59:59");
}

TEST(WallClockTest, SystemTimeIsToday) {
  // Reads the machine's real clock, so a host with a wrong date fails here.
  const double now = engine::SystemLocalTime();
  // Any date from 2024 to 2100 is a working clock.
  EXPECT_GT(now, *ParseDateTime("2024-01-01 00:00:00"));
  EXPECT_LT(now, *ParseDateTime("2100-01-01 00:00:00"));
}

}  // namespace
