#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/time/clock.h"

namespace talven::grabber {

// UTC as microseconds since the Unix epoch: what the grabber names, stamps and schedules by.
using UtcMicros = int64_t;
using UtcClock = std::function<UtcMicros()>;

inline constexpr int64_t kMicrosPerSecond = 1'000'000;
inline constexpr int64_t kMicrosPerMinute = 60 * kMicrosPerSecond;

struct UtcCalendar {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

UtcCalendar ToCalendar(UtcMicros time);
// A calendar time read as UTC, whatever the machine's time zone.
UtcMicros FromCalendar(const platform::DosDateTime& time);

// The time's calendar fields (year, month, day, hour, minute, second) through a printf format.
std::string FormatTime(UtcMicros time, const char* format);
// "2024-03-01 10:10:00" and "2024-03-01T10:10:00Z".
std::string ReadableTime(UtcMicros time);
std::string IsoTime(UtcMicros time);

// The real machine's UTC clock, stepped with it when the system clock is set.
UtcClock WallClock();
// Virtual time read as UTC: `start` when the time base reads 0.
UtcClock TimeBaseClock(platform::TimeBase& time, UtcMicros start);

}  // namespace talven::grabber
