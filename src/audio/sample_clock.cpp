/*
 * Corrects a straight line of time against position, held as an anchor and a period, by part of
 * each arrival's prediction error; the first arrival only sets the anchor.
 */
#include "audio/sample_clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talven::platform {

void SampleClock::Feed(int64_t arrival_us, int64_t end_position) {
  const auto time_us = static_cast<double>(arrival_us);
  const auto position = static_cast<double>(end_position);
  if (!locked_) {
    anchor_time_us_ = time_us;
    anchor_position_ = position;
    locked_ = true;
    return;
  }
  const double block = position - anchor_position_;
  // A repeated or backward position is ignored, which also keeps the division by block below from
  // zero.
  if (block <= 0.0) return;
  const double predicted_us = TimeOf(position);
  const double error_us = time_us - predicted_us;
  if (std::abs(error_us) > kResyncErrorUs) {
    // Only the anchor jumps; the learned period and the jitter mean stay.
    anchor_time_us_ = time_us;
    anchor_position_ = position;
    ++resync_count_;
    return;
  }
  jitter_us_ += kJitterSmoothing * (std::abs(error_us) - jitter_us_);
  // Loop gains from the bandwidth, scaled to this block's length (after F. Adriaensen's DLL).
  const double omega = std::min(kMaxOmega, 2.0 * std::numbers::pi * kBandwidthHz * block * period_us_ * 1e-6);
  anchor_time_us_ = predicted_us + std::numbers::sqrt2 * omega * error_us;
  anchor_position_ = position;
  period_us_ += omega * omega * error_us / block;
  // At a nominal 125 us the period stays within 118.75 to 131.25, so PositionAt never divides by
  // zero.
  period_us_ = std::clamp(period_us_, nominal_period_us_ * (1.0 - kMaxRateDeviation),
                          nominal_period_us_ * (1.0 + kMaxRateDeviation));
}

}  // namespace talven::platform
