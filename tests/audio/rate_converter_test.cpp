#include "audio/rate_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace talven::platform {
namespace {

constexpr double kCardRateHz = 1e6 / 122;
constexpr double kDisplayTopHz = 1550.0;

std::vector<float> Sine(double frequency_hz, double rate_hz, size_t count, double amplitude = 0.9) {
  std::vector<float> samples(count);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * frequency_hz * i / rate_hz));
  }
  return samples;
}

std::vector<float> ConvertInBlocks(const std::vector<float>& input, double from_hz, double to_hz,
                                   size_t block) {
  RateConverter converter(from_hz, to_hz);
  std::vector<float> output;
  for (size_t at = 0; at < input.size(); at += block) {
    const size_t length = std::min(block, input.size() - at);
    converter.Convert(std::span<const float>(input.data() + at, length), output);
  }
  converter.Finish(output);
  return output;
}

// Amplitude of one frequency in a stretch of the output, through a Blackman-Harris window (sidelobes
// below -92 dB, so a strong tone elsewhere does not leak into the measurement).
double AmplitudeAt(const std::vector<float>& samples, size_t first, size_t count, double frequency_hz,
                   double rate_hz) {
  double re = 0.0;
  double im = 0.0;
  double window_sum = 0.0;
  for (size_t i = 0; i < count; ++i) {
    const double phase = 2 * std::numbers::pi * i / count;
    const double window =
        0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2 * phase) - 0.01168 * std::cos(3 * phase);
    const double angle = 2 * std::numbers::pi * frequency_hz * i / rate_hz;
    re += window * samples[first + i] * std::cos(angle);
    im += window * samples[first + i] * std::sin(angle);
    window_sum += window;
  }
  return 2 * std::hypot(re, im) / window_sum;
}

double Decibels(double ratio) { return 20 * std::log10(ratio); }

TEST(RateConverterTest, OutputSampleJStandsForInputTimeJTimesTheRateRatio) {
  // A slow sine, so the filter passes it unchanged and any delay or phase slip shows as an error.
  const double from_hz = 8000.0;
  const auto input = Sine(50.0, from_hz, 80000);
  const auto output = ConvertInBlocks(input, from_hz, kCardRateHz, 65536);
  const double step = from_hz / kCardRateHz;
  for (size_t j = 100; j + 100 < output.size(); j += 997) {
    const double expected =
        0.9 * std::sin(2 * std::numbers::pi * 50.0 * (static_cast<double>(j) * step) / from_hz);
    ASSERT_NEAR(output[j], expected, 1e-4) << "output sample " << j;
  }
  // One output per 1/card-rate of input time, up to the input's end.
  EXPECT_EQ(output.size(), static_cast<size_t>(std::ceil(80000 / step)));
}

TEST(RateConverterTest, BlockSizesDoNotChangeTheOutput) {
  // 44100 Hz interpolates between filter phases; 8000 Hz has a row for each of its 125 phases.
  for (double file_rate_hz : {44100.0, 8000.0}) {
    const auto input = Sine(1234.5, file_rate_hz, 30000);
    const auto whole = ConvertInBlocks(input, file_rate_hz, kCardRateHz, input.size());
    for (size_t block : {1, 7, 64, 4097}) {
      EXPECT_EQ(ConvertInBlocks(input, file_rate_hz, kCardRateHz, block), whole)
          << file_rate_hz << " Hz in blocks of " << block;
    }
  }
}

TEST(RateConverterTest, PassesTheWaveformAndKeepsFoldedCopiesOutOfTheDisplayBand) {
  // For each file rate: a tone in the passband keeps its level; tones whose images (converting up)
  // or aliases (converting down) would fold into 0..1550 Hz leave nothing there above -90 dB.
  struct Case {
    double file_rate_hz;
    double tone_hz;
    double folded_hz;  // where its image or alias lands at the card's rate
  };
  const Case cases[] = {
      {8000.0, 1000.0, 1000.0 + (kCardRateHz - 8000.0)},  // image at 8000 - f folds to f + 197 Hz
      {8000.0, 1350.0, 1350.0 + (kCardRateHz - 8000.0)},
      {8000.0, 700.0, 700.0 - (kCardRateHz - 8000.0)},  // image at 8000 + f folds to f - 197 Hz
      {11025.0, 3725.0, kCardRateHz - (11025.0 - 3725.0)},
      {48000.0, 6900.0, kCardRateHz - 6900.0},
      {44100.0, 7000.0, kCardRateHz - 7000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.file_rate_hz << " Hz file, tone " << c.tone_hz << " Hz");
    const auto input = Sine(c.tone_hz, c.file_rate_hz, static_cast<size_t>(c.file_rate_hz * 3));
    const auto output = ConvertInBlocks(input, c.file_rate_hz, kCardRateHz, 65536);
    const double folded = std::abs(c.folded_hz);
    ASSERT_LT(folded, kDisplayTopHz);
    EXPECT_LT(Decibels(AmplitudeAt(output, 4000, 16384, folded, kCardRateHz) / 0.9), -90.0);
    if (c.tone_hz < 2700.0) {
      EXPECT_NEAR(Decibels(AmplitudeAt(output, 4000, 16384, c.tone_hz, kCardRateHz) / 0.9), 0.0, 0.05);
    }
  }
}

TEST(RateConverterTest, SilenceAroundTheInputAndNothingAfterFinish) {
  RateConverter converter(8000.0, kCardRateHz);
  std::vector<float> output;
  converter.Convert(std::vector<float>(100, 0.5f), output);
  converter.Finish(output);
  const size_t made = output.size();
  EXPECT_EQ(made, static_cast<size_t>(std::ceil(100 * kCardRateHz / 8000.0)));
  // A constant comes through as itself once the filter is inside the input.
  EXPECT_NEAR(output[made / 2], 0.5f, 1e-4);
  // The first output stands for the first input sample; the silence before it only rings a little.
  EXPECT_NEAR(output.front(), 0.5f, 0.05);
  converter.Convert(std::vector<float>(100, 0.5f), output);
  converter.Finish(output);
  EXPECT_EQ(output.size(), made);
}

}  // namespace
}  // namespace talven::platform
