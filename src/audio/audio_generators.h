#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio_source.h"

namespace talven::platform {

// A steady sine tone of moderate level.
class ToneAudioSource final : public TimedAudioSource {
 public:
  static constexpr double kAmplitude = 40.0;  // around the silence level 128

  explicit ToneAudioSource(double frequency_hz) : frequency_hz_(frequency_hz) {}
  void Read(int64_t position, std::span<uint8_t> out) override;

 private:
  double frequency_hz_;
};

// A few slowly keyed carriers (Morse-like on/off at 600, 900 and 1200 Hz) in light noise: something to
// look at without a microphone. The same on every run.
class DemoAudioSource final : public TimedAudioSource {
 public:
  struct Carrier {
    double frequency_hz;
    double unit_s;             // length of one Morse dot
    std::vector<bool> keying;  // on/off per unit, repeated
  };
  static constexpr double kCarrierAmplitude = 14.0;
  static constexpr double kNoiseAmplitude = 4.0;
  static constexpr double kRampS = 0.01;  // soft keying, so the edges do not splash across the band
  static constexpr uint64_t kNoiseSeed = 0x7A17E5;

  DemoAudioSource();
  void Read(int64_t position, std::span<uint8_t> out) override;

  // The on/off pattern of a text in Morse units: dot 1, dash 3, gaps 1, 3 and 7.
  static std::vector<bool> MorseKeying(const std::string& text);

 private:
  double Envelope(const Carrier& carrier, double time_s) const;
  std::vector<Carrier> carriers_;
};

// An unsigned 8-bit sample from a signal level, 0 being silence (128).
uint8_t ToUnsigned8(double level);

}  // namespace talven::platform
