#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/host_link/host_link.h"

namespace talven::testing {

// The steady clock, sped up: real threads run against it, as a device thread runs against the wall
// clock, in a quarter of the time.
class FastTimeBase final : public platform::TimeBase {
 public:
  static constexpr int64_t kSpeed = 4;

  int64_t NowMicros() override {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_).count() * kSpeed;
  }
  void WaitUntilMicros(int64_t deadline_us) override {
    std::this_thread::sleep_until(start_ + std::chrono::microseconds(deadline_us / kSpeed));
  }
  platform::DosDateTime LocalNow() override {
    const int64_t hundredths = NowMicros() / 10'000;
    platform::DosDateTime now;
    now.hour = 12;
    now.minute = static_cast<int>(hundredths / 6000 % 60);
    now.second = static_cast<int>(hundredths / 100 % 60);
    now.hundredths = static_cast<int>(hundredths % 100);
    return now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_ = Clock::now();
};

// A host on the sped-up clock that does nothing but let time pass: a wait for input sleeps 1 ms.
class FastHost final : public platform::HostLink {
 public:
  platform::TimeBase& Time() override { return time_; }
  FastTimeBase& Fast() { return time_; }
  void Service() override {}
  void WaitForInput() override { time_.WaitUntilMicros(time_.NowMicros() + 1'000); }
  void SetSpeakerTone(int /*frequency_hz*/) override {}

 private:
  FastTimeBase time_;
};

}  // namespace talven::testing
