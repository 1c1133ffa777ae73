#include "analysis/analysis_state.h"

#include <algorithm>
#include <limits>

#include "analysis/band.h"
#include "analysis/round_half_even.h"
#include "platform/video/video.h"

namespace talven::analysis {
namespace {

// The frequency scale assumes 8192 samples per second: 0.5 bins per hertz at a 4096-point frame.
constexpr double kBinsPerHzAtFullFrame = 0.5;
constexpr double kReferenceFrameSize = 4096.0;
constexpr double kRowWidthPixels = platform::Video::kGraphicsWidth;

// Start values outside the range a converted byte can take (-255..255).
constexpr double kFrameMaxStart = -512.0;
constexpr double kFrameMinStart = 512.0;

constexpr int16_t kGainCeiling = 32760;
constexpr int16_t kGainFloor = 10;
constexpr int16_t kGainCoarseAbove = 100;
constexpr int16_t kGainCoarseStep = 15;
constexpr int16_t kGainFineStep = 5;

int16_t RoundToInt16(double value) { return static_cast<int16_t>(RoundHalfEven(value)); }

}  // namespace

AnalysisState::AnalysisState(const HalfRingSource& ring) : ring_(ring) {}

void AnalysisState::ComputeAnalysisParameters() {
  frame_size_ = kFrameSize;
  bins_per_hz_ = static_cast<float>(frame_size_ * kBinsPerHzAtFullFrame / kReferenceFrameSize);
  band_low_hz_ = kBandLowHz;
  band_high_hz_ = kBandHighHz;
  band_low_bin_ = RoundToInt16(static_cast<float>(band_low_hz_) * bins_per_hz_);
  band_high_bin_ = RoundToInt16(static_cast<float>(band_high_hz_) * bins_per_hz_);
  band_bins_ = static_cast<int16_t>(band_high_bin_ - band_low_bin_ + 1);
  pixels_per_bin_ = static_cast<float>(kRowWidthPixels / band_bins_);
}

void AnalysisState::ConvertHalfRing() {
  // Only 0 and 4096 are valid; anything larger is held to the second half so that a faulty offset
  // can never read past the 8192-byte ring.
  const uint16_t half_offset = std::min<uint16_t>(ring_.ReadyHalfOffset(), kFrameSize);
  const uint8_t* half = ring_.CaptureRing() + half_offset;
  const int offset = sample_offset_;
  // The extremes are taken over the bytes, apart from the conversion, so that both loops run on
  // whole vectors; the offset moves every byte alike and keeps their order.
  uint8_t byte_max = 0;
  uint8_t byte_min = std::numeric_limits<uint8_t>::max();
  for (int i = 0; i < kFrameSize; ++i) {
    byte_max = std::max(byte_max, half[i]);
    byte_min = std::min(byte_min, half[i]);
  }
  for (int i = 0; i < kFrameSize; ++i) {
    sample_frame_[static_cast<size_t>(i)] = static_cast<double>(static_cast<int>(half[i]) - offset);
  }
  frame_max_ = std::max(kFrameMaxStart, static_cast<double>(static_cast<int>(byte_max) - offset));
  frame_min_ = std::min(kFrameMinStart, static_cast<double>(static_cast<int>(byte_min) - offset));
}

void AnalysisState::GainUp() {
  // From a value 10 above a multiple of 15 the climb reaches 32755, where one more step would leave
  // the 16-bit range: there, as at the ceiling, the key does nothing.
  if (gain_ >= kGainCeiling) return;
  if (gain_ > std::numeric_limits<int16_t>::max() - kGainCoarseStep) return;
  gain_ = static_cast<int16_t>(gain_ + kGainCoarseStep);
}

void AnalysisState::GainDown() {
  if (gain_ < kGainFloor) return;
  const int16_t step = gain_ > kGainCoarseAbove ? kGainCoarseStep : kGainFineStep;
  gain_ = static_cast<int16_t>(gain_ - step);
}

void AnalysisState::ClearSampleFrame() { sample_frame_.fill(0.0); }

}  // namespace talven::analysis
