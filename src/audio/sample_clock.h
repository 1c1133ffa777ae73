#pragma once
#include <cstdint>

namespace talven::platform {

// Follows an audio device's own sample clock from the arrival times of its buffers: a second-order
// delay-locked loop that smooths the scheduling jitter of the arrivals and learns the device's true
// rate, so a reader can tell which sample is due at any moment, between arrivals too.
class SampleClock {
 public:
  static constexpr double kBandwidthHz = 0.2;
  static constexpr double kResyncErrorUs = 200'000.0;  // an arrival this far off restarts the loop
  static constexpr double kMaxRateDeviation = 0.05;
  static constexpr double kMaxOmega = 0.5;  // keeps the loop stable over a long gap between stamps
  static constexpr double kJitterSmoothing = 1.0 / 16.0;  // weight of the newest arrival in JitterUs

  explicit SampleClock(double nominal_rate_hz) : nominal_period_us_(1e6 / nominal_rate_hz) {}

  // A buffer ending at device sample end_position arrived at arrival_us.
  void Feed(int64_t arrival_us, int64_t end_position);

  bool Locked() const { return locked_; }
  // Device position (fractional) that the model puts at a time; only meaningful once Locked.
  double PositionAt(double time_us) const {
    return anchor_position_ + (time_us - anchor_time_us_) / period_us_;
  }
  // Time at which the model reaches a position.
  double TimeOf(double position) const {
    return anchor_time_us_ + (position - anchor_position_) * period_us_;
  }
  double RateHz() const { return 1e6 / period_us_; }
  // How often the loop restarted (the device stalled or jumped); readers re-align on a change.
  int ResyncCount() const { return resync_count_; }
  // How far arrivals typically land from the model (a running mean of the absolute error).
  double JitterUs() const { return jitter_us_; }

 private:
  double nominal_period_us_;
  double period_us_ = nominal_period_us_;
  double anchor_time_us_ = 0.0;
  double anchor_position_ = 0.0;
  bool locked_ = false;
  int resync_count_ = 0;
  double jitter_us_ = 0.0;
};

}  // namespace talven::platform
