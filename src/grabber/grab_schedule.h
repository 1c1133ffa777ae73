#pragma once
#include <optional>

#include "grabber/utc_time.h"

namespace talven::grabber {

// When pictures are due: at every multiple of the period counted from midnight UTC (10:00, 10:10, ...
// for ten minutes; a period that does not divide the day starts again at midnight), the first one
// after the start.
class GrabSchedule {
 public:
  GrabSchedule(int period_minutes, UtcMicros start);

  // The time a picture is due for at `now`, if one is: the latest multiple passed. A frame that came
  // late (the program stood still over several multiples) takes one picture, for the latest. A clock
  // set back by more than a period before the last picture's time starts the schedule again.
  std::optional<UtcMicros> Due(UtcMicros now);
  UtcMicros NextDue() const { return next_due_; }

 private:
  UtcMicros MultipleAtOrBefore(UtcMicros time) const;
  UtcMicros MultipleAfter(UtcMicros multiple) const;

  int64_t period_us_;
  UtcMicros last_due_;
  UtcMicros next_due_;
};

}  // namespace talven::grabber
