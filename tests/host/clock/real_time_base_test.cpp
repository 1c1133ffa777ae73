/*
 * Checks two things: the conversion of a calendar time plus microseconds into DOS date and time
 * fields, and the clock that reads the real time. The conversion gets fixed inputs, so its results
 * are compared exactly. The clock's readings differ on each run, so they are held to bounds: a
 * deadline, the previous reading, plausible ranges, or two readings of the system clock.
 */
#include "host/clock/real_time_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

namespace talven::platform {
namespace {

TEST(ToDosDateTime, TakesTheCalendarFieldsAndHundredthsFromTheSubSecond) {
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, while the DOS fields hold 2024 and 2.
  local.tm_year = 124;  // 2024
  local.tm_mon = 1;     // February
  local.tm_mday = 29;
  local.tm_wday = 4;
  local.tm_hour = 23;
  local.tm_min = 59;
  local.tm_sec = 58;
  // The last microsecond of a second: 999999 / 10000 gives 99, where rounding would give 100,
  // which is out of range.
  const DosDateTime dos = ToDosDateTime(local, 999'999);
  EXPECT_EQ(dos.year, 2024);
  EXPECT_EQ(dos.month, 2);
  EXPECT_EQ(dos.day, 29);
  EXPECT_EQ(dos.day_of_week, 4);
  EXPECT_EQ(dos.hour, 23);
  EXPECT_EQ(dos.minute, 59);
  EXPECT_EQ(dos.second, 58);
  EXPECT_EQ(dos.hundredths, 99);
}

TEST(ToDosDateTime, HundredthsTruncate) {
  const std::tm local{};
  EXPECT_EQ(ToDosDateTime(local, 0).hundredths, 0);
  EXPECT_EQ(ToDosDateTime(local, 9'999).hundredths, 0);
  EXPECT_EQ(ToDosDateTime(local, 10'000).hundredths, 1);
}

// std::tm allows a second of 60, but the DOS second must stay within 0 to 59.
TEST(ToDosDateTime, LeapSecondReadsAsTheLastSecond) {
  std::tm local{};
  local.tm_sec = 60;
  EXPECT_EQ(ToDosDateTime(local, 0).second, 59);
}

TEST(RealTimeBase, WaitReturnsNoEarlierThanTheDeadline) {
  RealTimeBase time;
  const int64_t deadline_us = time.NowMicros() + 2000;
  time.WaitUntilMicros(deadline_us);
  // Only the early side is checked, as the scheduler may wake the thread any amount later.
  EXPECT_GE(time.NowMicros(), deadline_us);
}

TEST(RealTimeBase, NeverRunsBackwards) {
  RealTimeBase time;
  int64_t previous_us = time.NowMicros();
  EXPECT_GE(previous_us, 0);
  for (int i = 0; i < 1000; ++i) {
    const int64_t now_us = time.NowMicros();
    // Equal readings pass, since two calls can fall in the same microsecond. ASSERT ends the loop
    // at the first step back.
    ASSERT_GE(now_us, previous_us);
    previous_us = now_us;
  }
}

TEST(RealTimeBase, LocalNowIsAPlausibleCalendarTime) {
  RealTimeBase time;
  const DosDateTime now = time.LocalNow();
  EXPECT_GE(now.year, 2020);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_TRUE(now.hour >= 0 && now.hour <= 23);
  EXPECT_TRUE(now.hundredths >= 0 && now.hundredths <= 99);
}

TEST(RealTimeBase, TheUtcClockReadsTheSystemsUtcTime) {
  RealTimeBase time(RealTimeBase::Zone::kUtc);
  // Both bounds from the clock the program reads: std::time may come from a coarser clock, a tick
  // behind, which puts a reading made just after a second begins outside them.
  const std::time_t before = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const DosDateTime now = time.LocalNow();
  const std::time_t after = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // The calendar time read back as UTC lies between the two readings of the system clock.
  std::tm calendar{};
  calendar.tm_year = now.year - 1900;
  calendar.tm_mon = now.month - 1;
  calendar.tm_mday = now.day;
  calendar.tm_hour = now.hour;
  calendar.tm_min = now.minute;
  calendar.tm_sec = now.second;
  // timegm takes the fields as UTC, where mktime would apply the machine's zone. Hundredths are
  // left out, so whole seconds are compared and both bounds are inclusive.
  const std::time_t seconds = timegm(&calendar);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

}  // namespace
}  // namespace talven::platform
