#pragma once
#include <cstdint>

namespace talven::platform {

// Calendar time as DOS reports it.
struct DosDateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int day_of_week = 2;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// The time base every wait of the PC layer goes through: real time on the SDL host, virtual time
// headless. Waiting is where the host pumps its events, so nothing else needs a thread.
class TimeBase {
 public:
  virtual ~TimeBase() = default;
  // Monotonic microseconds since the machine started.
  virtual int64_t NowMicros() = 0;
  // Returns once NowMicros() >= deadline_us; real hosts sleep, virtual time jumps there.
  virtual void WaitUntilMicros(int64_t deadline_us) = 0;
  // Local wall-clock time now.
  virtual DosDateTime LocalNow() = 0;
};

}  // namespace talven::platform
