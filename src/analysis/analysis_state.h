#pragma once
#include <array>
#include <cstdint>

#include "analysis/half_ring_source.h"

namespace talven::analysis {

inline constexpr int kFrameSize = 4096;         // samples per frame, and the FFT length
inline constexpr uint16_t kFrameLog2Size = 12;  // 2^12 = kFrameSize
inline constexpr int16_t kStartGain = 150;
inline constexpr uint8_t kFrameSampleOffset = 100;  // what the frame cycle stores in SampleOffset

using SampleFrameArray = std::array<double, kFrameSize>;

// The fixed analysis parameters, the sample frame converted from the capture ring, its extremes for
// the VU meter, and the gain that scales every bin magnitude.
class AnalysisState {
 public:
  explicit AnalysisState(const HalfRingSource& ring);

  // Sets FrameSize, BinsPerHz, BandLowHz, BandHighHz, BandLowBin, BandHighBin, BandBins and
  // PixelsPerBin, in that order, each from the ones before it.
  void ComputeAnalysisParameters();
  // Fills SampleFrame from the half at ReadyHalfOffset, less SampleOffset, and sets FrameMin/FrameMax.
  void ConvertHalfRing();
  // "+": 15 up while Gain is below 32760 and the step stays within 16 bits.
  void GainUp();
  // "-": 15 down above 100, 5 down from 100 to 10, nothing below 10.
  void GainDown();
  // Start-up: all elements of SampleFrame 0.0.
  void ClearSampleFrame();

  void SetGain(int16_t gain) { gain_ = gain; }
  void SetSampleOffset(uint8_t offset) { sample_offset_ = offset; }

  int16_t FrameSize() const { return frame_size_; }
  float BinsPerHz() const { return bins_per_hz_; }
  int16_t BandLowHz() const { return band_low_hz_; }
  int16_t BandHighHz() const { return band_high_hz_; }
  int16_t BandLowBin() const { return band_low_bin_; }
  int16_t BandHighBin() const { return band_high_bin_; }
  int16_t BandBins() const { return band_bins_; }
  float PixelsPerBin() const { return pixels_per_bin_; }
  uint8_t SampleOffset() const { return sample_offset_; }
  double FrameMin() const { return frame_min_; }
  double FrameMax() const { return frame_max_; }
  int16_t Gain() const { return gain_; }

  // The frame the FFT transforms in place and the row drawing reads.
  SampleFrameArray& SampleFrame() { return sample_frame_; }
  const SampleFrameArray& SampleFrame() const { return sample_frame_; }

 private:
  const HalfRingSource& ring_;

  int16_t frame_size_ = 0;
  float bins_per_hz_ = 0.0f;
  int16_t band_low_hz_ = 0;
  int16_t band_high_hz_ = 0;
  int16_t band_low_bin_ = 0;
  int16_t band_high_bin_ = 0;
  int16_t band_bins_ = 0;
  float pixels_per_bin_ = 0.0f;

  SampleFrameArray sample_frame_{};
  uint8_t sample_offset_ = kFrameSampleOffset;
  double frame_min_ = 0.0;
  double frame_max_ = 0.0;
  int16_t gain_ = kStartGain;
};

}  // namespace talven::analysis
