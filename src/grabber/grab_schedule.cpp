#include "grabber/grab_schedule.h"

namespace talven::grabber {

GrabSchedule::GrabSchedule(int period_minutes, UtcMicros start)
    : period_us_(period_minutes * kMicrosPerMinute), next_due_(MultipleAtOrBefore(start) + period_us_) {}

UtcMicros GrabSchedule::MultipleAtOrBefore(UtcMicros time) const {
  const UtcMicros remainder = time % period_us_;
  return time - (remainder < 0 ? remainder + period_us_ : remainder);
}

std::optional<UtcMicros> GrabSchedule::Due(UtcMicros now) {
  if (now < next_due_ - 2 * period_us_) {
    next_due_ = MultipleAtOrBefore(now) + period_us_;
    return std::nullopt;
  }
  if (now < next_due_) return std::nullopt;
  const UtcMicros due = MultipleAtOrBefore(now);
  next_due_ = due + period_us_;
  return due;
}

}  // namespace talven::grabber
