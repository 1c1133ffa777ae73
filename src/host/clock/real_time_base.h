#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>

#include "platform/time/clock.h"

namespace talven::platform {

// The wall and monotonic clocks of the real machine. Waits sleep, so a waiting program costs no CPU.
class RealTimeBase final : public TimeBase {
 public:
  // Which time of day the PC's clock shows: the system's local time, as DOS had it, or UTC.
  enum class Zone { kLocal, kUtc };

  explicit RealTimeBase(Zone zone = Zone::kLocal);

  // Microseconds of the monotonic clock since this object was made.
  int64_t NowMicros() override;
  // Sleeps until the deadline; returns at once for a deadline already past.
  void WaitUntilMicros(int64_t deadline_us) override;
  // The system's local time (or UTC), hundredths taken from the sub-second part.
  DosDateTime LocalNow() override;

 private:
  std::chrono::steady_clock::time_point start_;
  Zone zone_;
};

// Converts a calendar time of the system to what DOS reports, hundredths from the sub-second part.
DosDateTime ToDosDateTime(const std::tm& local, int64_t sub_second_us);

}  // namespace talven::platform
