/*
 * Cuts time into UTC days and counts whole periods from each midnight; the last due time and the
 * next one move together, and Due compares the clock with both.
 */
#include "grabber/grab_schedule.h"

#include <algorithm>

namespace talven::grabber {

namespace {
constexpr int64_t kMicrosPerDay = 24 * 60 * kMicrosPerMinute;

// The last multiple of `step` at or before `time`, also before the epoch.
int64_t FloorTo(int64_t time, int64_t step) {
  const int64_t remainder = time % step;
  // For -1 and a step of 600 the remainder is -1, so 599 comes off and the result is -600.
  return time - (remainder < 0 ? remainder + step : remainder);
}
}  // namespace

GrabSchedule::GrabSchedule(int period_minutes, UtcMicros start)
    : period_us_(period_minutes * kMicrosPerMinute),
      last_due_(MultipleAtOrBefore(start)),
      next_due_(MultipleAfter(last_due_)) {}

UtcMicros GrabSchedule::MultipleAtOrBefore(UtcMicros time) const {
  const UtcMicros midnight = FloorTo(time, kMicrosPerDay);
  return midnight + FloorTo(time - midnight, period_us_);
}

UtcMicros GrabSchedule::MultipleAfter(UtcMicros multiple) const {
  // With 7 minutes the day's last multiple is 23:55, and midnight comes before 00:02, so midnight
  // is next.
  return std::min(multiple + period_us_, FloorTo(multiple, kMicrosPerDay) + kMicrosPerDay);
}

std::optional<UtcMicros> GrabSchedule::Due(UtcMicros now) {
  // After a smaller step back the multiple already reported is not reported again.
  if (now < last_due_ - period_us_) {
    last_due_ = MultipleAtOrBefore(now);
    next_due_ = MultipleAfter(last_due_);
    return std::nullopt;
  }
  if (now < next_due_) return std::nullopt;
  last_due_ = MultipleAtOrBefore(now);
  next_due_ = MultipleAfter(last_due_);
  return last_due_;
}

}  // namespace talven::grabber
