/*
 * Works out until when the event thread may leave packets unread. Want records the awaited count
 * and its gap from the previous one; Read updates the arrival line, has Target pick the block end
 * to sleep towards and returns the time to sleep until. StampUs uses the line as the last Read
 * left it, and ShouldWake reports a count once.
 */
#include "host/pulse/pulse_read_pacing.h"

#include <algorithm>

namespace talven::host {

void PulseReadPacing::Restart(int64_t base) {
  base_ = base;
  wanted_ = kNothing;
  step_ = 0;
  paced_target_ = kNothing;
  wake_at_ = kNothing;
  has_line_ = false;
}

bool PulseReadPacing::Want(int64_t count, int64_t delivered) {
  if (wanted_ != kNothing && count > wanted_) step_ = count - wanted_;
  wanted_ = count;
  if (count <= delivered) return false;
  wake_at_ = count;
  // A count at or past the paced target needs no interruption: the sleep ends before it is due.
  return paced_target_ != kNothing && count < paced_target_;
}

double PulseReadPacing::StampUs(double now_us, int64_t received) const {
  if (!has_line_) return now_us;
  return std::min(now_us, line_us_ + static_cast<double>(received) * 1e6 / rate_hz_);
}

int64_t PulseReadPacing::Target(int64_t delivered) {
  if (wanted_ == kNothing) return kNothing;
  int64_t target = wanted_;
  if (target <= delivered) {
    // In already: the next count is expected a step further on.
    if (step_ <= 0) return kNothing;
    const int64_t step = std::max(step_, block_samples_);
    target += ((delivered - target) / step + 1) * step;
  }
  // The count is in once the block holding its last sample is.
  const int64_t blocks = (target - base_ + block_samples_ - 1) / block_samples_;
  // With base 0, blocks of 480, and 1000 both wanted and delivered after a step of 1000, the
  // target moves to 2000 and rounds up to 2400.
  return base_ + blocks * block_samples_;
}

double PulseReadPacing::Read(double now_us, int64_t received, int64_t delivered) {
  const double line_us = now_us - static_cast<double>(received) * 1e6 / rate_hz_;
  // An early read pulls the line back at once; late ones let it move on by at most 500 us per
  // second.
  line_us_ =
      has_line_ ? std::min(line_us_ + kLineRelaxPerSecond * (now_us - last_read_us_), line_us) : line_us;
  has_line_ = true;
  last_read_us_ = now_us;
  const int64_t target = Target(delivered);
  if (target == kNothing) {
    paced_target_ = kNothing;
    return now_us;
  }
  const double until_us = std::min(line_us_ + static_cast<double>(target - base_) * 1e6 / rate_hz_ - kLeadUs,
                                   now_us + kMaxPaceUs);
  paced_target_ = until_us > now_us ? target : kNothing;
  return until_us;
}

bool PulseReadPacing::ShouldWake(int64_t delivered) {
  if (wake_at_ == kNothing || delivered < wake_at_) return false;
  wake_at_ = kNothing;
  return true;
}

}  // namespace talven::host
