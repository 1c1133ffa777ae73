/*
 * Computes test signals from the absolute sample position, with nothing carried over between
 * reads, so blocks of any size join without a jump and a position gives the same sample each time
 * at a given rate. Both sources work around level 0 and leave the shift to the unsigned range to
 * ToUnsigned8. The demo's Morse texts become on/off patterns once, in the constructor, and
 * Envelope looks them up by time.
 */
#include "audio/audio_generators.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <numbers>

namespace talven::platform {

namespace {

constexpr double kSilenceLevel = 128.0;

// A stateless hash of the sample position, so noise is the same whatever the read pattern.
double NoiseAt(int64_t position) {
  uint64_t x = static_cast<uint64_t>(position) ^ DemoAudioSource::kNoiseSeed;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  // The top 53 bits fit a double exactly and give [0, 1), which is then stretched to [-1, 1).
  return static_cast<double>(x >> 11) / static_cast<double>(1ULL << 53) * 2.0 - 1.0;
}

}  // namespace

uint8_t ToUnsigned8(double level) {
  // Clamped before the cast, which would otherwise wrap: level 200 gives 328 and is held at 255.
  return static_cast<uint8_t>(std::clamp(std::lround(kSilenceLevel + level), 0L, 255L));
}

void ToneAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  const double step = 2.0 * std::numbers::pi * frequency_hz_ / RateHz();
  for (size_t i = 0; i < out.size(); ++i) {
    const auto index = static_cast<double>(position + static_cast<int64_t>(i));
    out[i] = ToUnsigned8(kAmplitude * std::sin(step * index));
  }
}

std::vector<bool> DemoAudioSource::MorseKeying(const std::string& text) {
  static const std::map<char, std::string> kCodes = {
      {'A', ".-"},   {'C', "-.-."}, {'D', "-.."},  {'E', "."},     {'K', "-.-"},
      {'L', ".-.."}, {'N', "-."},   {'O', "---"},  {'Q', "--.-"},  {'R', ".-."},
      {'S', "..."},  {'T', "-"},    {'V', "...-"}, {'0', "-----"}, {'5', "....."}};
  std::vector<bool> keying;
  for (char letter : text) {
    if (letter == ' ') {
      keying.insert(keying.end(), 4, false);  // with the 3 after the letter: a word gap of 7
      continue;
    }
    const auto code = kCodes.find(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
    if (code == kCodes.end()) continue;
    for (char symbol : code->second) {
      // 'A' gives 1 0 111 0 here, and the 2 units added after the loop stretch its last gap to 3.
      keying.insert(keying.end(), symbol == '-' ? 3 : 1, true);
      keying.push_back(false);
    }
    keying.insert(keying.end(), 2, false);
  }
  // Makes the gap before the repeat a word gap, and keeps the pattern non-empty even for an empty
  // text, which the modulo in Envelope relies on.
  keying.insert(keying.end(), 4, false);
  return keying;
}

DemoAudioSource::DemoAudioSource()
    : carriers_{{600.0, 0.6, MorseKeying("CQ DE TALVEN")},
                {900.0, 1.0, MorseKeying("SOS")},
                {1200.0, 0.8, MorseKeying("TEST K")}} {}

double DemoAudioSource::Envelope(const Carrier& carrier, double time_s) const {
  const double units = time_s / carrier.unit_s;
  const auto unit = static_cast<size_t>(units) % carrier.keying.size();
  // Unit 0 is compared with the last unit, since the pattern repeats.
  const size_t previous = (unit + carrier.keying.size() - 1) % carrier.keying.size();
  const bool on = carrier.keying[unit];
  const double into_unit_s = (units - std::floor(units)) * carrier.unit_s;
  if (on == carrier.keying[previous] || into_unit_s >= kRampS) return on ? 1.0 : 0.0;
  // With 0.6 s units and unit 3 off after an on, 1.805 s is 0.005 s into the unit, so the ramp is
  // 0.5 and the carrier is at half level.
  const double ramp = into_unit_s / kRampS;
  return on ? ramp : 1.0 - ramp;
}

void DemoAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  for (size_t i = 0; i < out.size(); ++i) {
    const int64_t index = position + static_cast<int64_t>(i);
    const double time_s = static_cast<double>(index) / RateHz();
    double level = kNoiseAmplitude * NoiseAt(index);
    for (const Carrier& carrier : carriers_) {
      const double envelope = Envelope(carrier, time_s);
      if (envelope > 0.0) {
        level +=
            kCarrierAmplitude * envelope * std::sin(2.0 * std::numbers::pi * carrier.frequency_hz * time_s);
      }
    }
    out[i] = ToUnsigned8(level);
  }
}

}  // namespace talven::platform
