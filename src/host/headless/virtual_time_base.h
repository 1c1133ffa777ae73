#pragma once
#include "platform/time/clock.h"

namespace talven::host {

// Time that passes only when the program waits: busy-waits end at once and runs are repeatable.
class VirtualTimeBase final : public platform::TimeBase {
 public:
  // The wall clock reads start_time when virtual time is 0.
  explicit VirtualTimeBase(platform::DosDateTime start_time) : start_time_(start_time) {}

  int64_t NowMicros() override { return now_us_; }
  void WaitUntilMicros(int64_t deadline_us) override {
    if (deadline_us > now_us_) now_us_ = deadline_us;
  }
  void Advance(int64_t duration_us) { now_us_ += duration_us; }
  platform::DosDateTime LocalNow() override;

 private:
  platform::DosDateTime start_time_;
  int64_t now_us_ = 0;
};

}  // namespace talven::host
