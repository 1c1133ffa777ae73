#include "host/clock/real_time_base.h"

#include <ctime>
#include <thread>

namespace talven::platform {

namespace {
constexpr int kFirstTmYear = 1900;
constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerHundredth = 10'000;
}  // namespace

RealTimeBase::RealTimeBase(Zone zone) : start_(std::chrono::steady_clock::now()), zone_(zone) {}

int64_t RealTimeBase::NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_)
      .count();
}

void RealTimeBase::WaitUntilMicros(int64_t deadline_us) {
  // sleep_until on steady_clock uses an absolute-time nanosleep, so early wake-ups resume the same wait.
  std::this_thread::sleep_until(start_ + std::chrono::microseconds(deadline_us));
}

DosDateTime RealTimeBase::LocalNow() {
  const auto now = std::chrono::system_clock::now();
  // One reading supplies both the seconds and the fraction, so they cannot fall on different sides
  // of a second's boundary.
  const int64_t since_epoch_us =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(since_epoch_us / kMicrosPerSecond);
  std::tm calendar{};
  if (zone_ == Zone::kUtc) {
    gmtime_r(&seconds, &calendar);
  } else {
    localtime_r(&seconds, &calendar);
  }
  return ToDosDateTime(calendar, since_epoch_us % kMicrosPerSecond);
}

DosDateTime ToDosDateTime(const std::tm& local, int64_t sub_second_us) {
  DosDateTime result;
  result.year = local.tm_year + kFirstTmYear;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.day_of_week = local.tm_wday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  // A leap second (tm_sec 60) reads as the last second of the minute, as DOS never shows 60.
  result.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Cut, not rounded: 987,654 gives 98, so a fraction below one second stays within 0 to 99.
  result.hundredths = static_cast<int>(sub_second_us / kMicrosPerHundredth);
  return result;
}

}  // namespace talven::platform
