/*
 * Derives the date and time from the start time plus the virtual microseconds elapsed, counted in
 * hundredths so that a carry runs through to the date.
 */
#include "host/headless/virtual_time_base.h"

#include <ctime>

#include "host/clock/real_time_base.h"

namespace talven::host {

platform::DosDateTime VirtualTimeBase::LocalNow() {
  std::tm start{};
  start.tm_year = start_time_.year - 1900;
  start.tm_mon = start_time_.month - 1;
  start.tm_mday = start_time_.day;
  start.tm_hour = start_time_.hour;
  start.tm_min = start_time_.minute;
  start.tm_sec = start_time_.second;
  // Calendar arithmetic in UTC terms, so no time-zone rule shifts the virtual clock.
  const int64_t start_centis = int64_t{start_time_.hundredths} + int64_t{timegm(&start)} * 100;
  // A start at 50 hundredths plus 700,000 microseconds gives 50 + 70 = 120: one second on, with 20
  // hundredths left.
  const int64_t now_centis = start_centis + now_us_ / 10000;
  const std::time_t now_seconds = static_cast<std::time_t>(now_centis / 100);
  std::tm now{};
  gmtime_r(&now_seconds, &now);
  constexpr int64_t kMicrosPerHundredth = 10'000;
  return platform::ToDosDateTime(now, now_centis % 100 * kMicrosPerHundredth);
}

}  // namespace talven::host
