/*
 * Converts between microseconds since the epoch and UTC calendar fields, and makes the clocks that
 * supply such times. Formatting goes through ToCalendar, which drops the fraction of a second, so
 * the text has whole seconds only. Neither direction consults the machine's time zone.
 */
#include "grabber/utc_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace talven::grabber {

namespace {
constexpr int kFirstTmYear = 1900;

// Whole seconds, rounded down also before the epoch.
std::time_t Seconds(UtcMicros time) {
  // Division truncates towards zero, so a negative remainder takes one more off: -1 gives 0 - 1 =
  // -1, the last second of 1969.
  const int64_t seconds = time / kMicrosPerSecond - (time % kMicrosPerSecond < 0 ? 1 : 0);
  return static_cast<std::time_t>(seconds);
}
}  // namespace

UtcCalendar ToCalendar(UtcMicros time) {
  const std::time_t seconds = Seconds(time);
  std::tm calendar{};
  gmtime_r(&seconds, &calendar);
  return {calendar.tm_year + kFirstTmYear,
          calendar.tm_mon + 1,
          calendar.tm_mday,
          calendar.tm_hour,
          calendar.tm_min,
          calendar.tm_sec};
}

UtcMicros FromCalendar(const platform::DosDateTime& time) {
  std::tm calendar{};
  calendar.tm_year = time.year - kFirstTmYear;
  calendar.tm_mon = time.month - 1;
  calendar.tm_mday = time.day;
  calendar.tm_hour = time.hour;
  calendar.tm_min = time.minute;
  calendar.tm_sec = time.second;
  constexpr int64_t kMicrosPerHundredth = 10'000;
  return int64_t{timegm(&calendar)} * kMicrosPerSecond + int64_t{time.hundredths} * kMicrosPerHundredth;
}

// The format must take six ints in this order; text past 63 characters is cut off.
std::string FormatTime(UtcMicros time, const char* format) {
  const UtcCalendar c = ToCalendar(time);
  char text[64];
  std::snprintf(text, sizeof text, format, c.year, c.month, c.day, c.hour, c.minute, c.second);
  return text;
}

std::string ReadableTime(UtcMicros time) { return FormatTime(time, "%04d-%02d-%02d %02d:%02d:%02d"); }
std::string IsoTime(UtcMicros time) { return FormatTime(time, "%04d-%02d-%02dT%02d:%02d:%02dZ"); }

UtcClock WallClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// The time base is captured by reference, so it must outlive the returned clock.
UtcClock TimeBaseClock(platform::TimeBase& time, UtcMicros start) {
  return [&time, start] { return start + time.NowMicros(); };
}

}  // namespace talven::grabber
