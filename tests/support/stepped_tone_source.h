#pragma once
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>

#include "audio/audio_generators.h"

namespace talven::testing {

// A tone that steps to another frequency every 4096 samples (one frame), so that neighbouring
// waterfall rows differ and a row that lands in the wrong place shows.
class SteppedToneSource final : public platform::TimedAudioSource {
 public:
  static constexpr int kSamplesPerStep = 4096;

  void Read(int64_t position, std::span<uint8_t> out) override {
    for (size_t i = 0; i < out.size(); ++i) {
      const int64_t sample = position + static_cast<int64_t>(i);
      const int64_t step = sample / kSamplesPerStep;
      const double frequency_hz = 300.0 + static_cast<double>((step * 37) % 60) * 20.0;
      const double phase = 2.0 * std::numbers::pi * frequency_hz * static_cast<double>(sample) / RateHz();
      out[i] = platform::ToUnsigned8(40.0 * std::sin(phase));
    }
  }
};

}  // namespace talven::testing
