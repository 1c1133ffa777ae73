/*
 * Moves the stepped clock and derives the wall clock from it, so waits pass at once and a test
 * reads the same times on each run.
 */
#include "support/capture_rig.h"

namespace talven::capture_testing {

namespace {
constexpr int64_t kHundredthsPerDay = 8'640'000;
}

void SteppedTimeBase::MoveTo(int64_t time_us) {
  ++wait_count_;
  now_us_ = time_us;
  // The hook runs last, so a NowMicros call inside it already returns the new time.
  if (on_move_) on_move_(now_us_);
}

platform::DosDateTime SteppedTimeBase::LocalNow() {
  // Wraps at midnight: a start of 8639999 and 10000 us elapsed give 0, read as 00:00:00.00.
  const int64_t hundredths = (start_hundredths_ + now_us_ / 10'000) % kHundredthsPerDay;
  platform::DosDateTime now;
  now.hour = static_cast<int>(hundredths / 360000);
  now.minute = static_cast<int>(hundredths / 6000 % 60);
  now.second = static_cast<int>(hundredths / 100 % 60);
  now.hundredths = static_cast<int>(hundredths % 100);
  return now;
}

}  // namespace talven::capture_testing
