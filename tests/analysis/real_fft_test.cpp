#include "analysis/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace talven::analysis {
namespace {

using Extended = long double;

// Direct DFT divided by N, in extended precision, packed in the transform's in-place layout.
std::vector<double> ReferenceSpectrum(const std::vector<double>& samples) {
  const size_t n = samples.size();
  std::vector<Extended> cosines(n);
  std::vector<Extended> sines(n);
  for (size_t m = 0; m < n; ++m) {
    const Extended angle = 2 * std::numbers::pi_v<Extended> * static_cast<Extended>(m) /
                           static_cast<Extended>(n);
    cosines[m] = std::cos(angle);
    sines[m] = std::sin(angle);
  }
  std::vector<double> packed(n);
  for (size_t k = 0; k <= n / 2; ++k) {
    Extended re = 0;
    Extended im = 0;
    for (size_t t = 0; t < n; ++t) {
      const size_t m = (k * t) % n;
      re += samples[t] * cosines[m];
      im -= samples[t] * sines[m];
    }
    packed[k] = static_cast<double>(re / static_cast<Extended>(n));
    if (k != 0 && k != n / 2) packed[n - k] = static_cast<double>(im / static_cast<Extended>(n));
  }
  return packed;
}

double MaxRelativeError(const std::vector<double>& got, const std::vector<double>& want) {
  double largest = 0;
  double error = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    largest = std::max(largest, std::fabs(want[i]));
    error = std::max(error, std::fabs(got[i] - want[i]));
  }
  return largest == 0 ? error : error / largest;
}

std::vector<double> Transformed(std::vector<double> samples, uint16_t log2n) {
  SplitRadixFft fft;
  EXPECT_TRUE(fft.RealFft(samples.data(), log2n));
  return samples;
}

uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

TEST(RealFftTest, LengthTwoIsSumAndDifferenceHalved) {
  EXPECT_EQ(Transformed({3.0, 1.0}, 1), (std::vector<double>{2.0, 1.0}));
}

TEST(RealFftTest, TinyElementsAreNotScaled) {
  const std::vector<double> out = Transformed({1e-308, 0.0}, 1);
  EXPECT_EQ(Bits(out[0]), Bits(1e-308));
  EXPECT_EQ(Bits(out[1]), Bits(1e-308));
}

TEST(RealFftTest, ExponentFieldEqualToLog2nBecomesZero) {
  // 1.5 * 2^-1022 has exponent field 1: the field drops to 0 and the fraction bits stay.
  const double smallest_with_field_one = std::ldexp(1.5, -1022);
  const std::vector<double> out = Transformed({smallest_with_field_one, 0.0}, 1);
  EXPECT_EQ(Bits(out[0]), 0x0008000000000000u);
  EXPECT_EQ(Bits(out[1]), 0x0008000000000000u);
}

TEST(RealFftTest, RefusesLengthsOutsideOneToFourteenAndLeavesTheArray) {
  std::vector<double> samples(1 << 16, 2.5);
  SplitRadixFft fft;
  for (uint16_t log2n : {uint16_t{0}, uint16_t{15}, uint16_t{16}, uint16_t{65535}}) {
    EXPECT_FALSE(fft.RealFft(samples.data(), log2n)) << log2n;
  }
  for (double value : samples) ASSERT_EQ(value, 2.5);
}

class RealFftLengthTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  uint16_t Log2n() const { return GetParam(); }
  size_t N() const { return size_t{1} << GetParam(); }
};

TEST_P(RealFftLengthTest, ConstantFrameGivesItsValueInBinZeroOnly) {
  const std::vector<double> out = Transformed(std::vector<double>(N(), 28.0), Log2n());
  EXPECT_EQ(out[0], 28.0);
  for (size_t i = 1; i < N(); ++i) ASSERT_EQ(out[i], 0.0) << i;
}

TEST_P(RealFftLengthTest, ZerosStayZeros) {
  const std::vector<double> out = Transformed(std::vector<double>(N(), 0.0), Log2n());
  for (size_t i = 0; i < N(); ++i) ASSERT_EQ(out[i], 0.0) << i;
}

TEST_P(RealFftLengthTest, ImpulseGivesOneOverNInEveryRealPart) {
  std::vector<double> impulse(N(), 0.0);
  impulse[0] = 1.0;
  const std::vector<double> out = Transformed(impulse, Log2n());
  const double one_over_n = 1.0 / static_cast<double>(N());
  for (size_t i = 0; i <= N() / 2; ++i) ASSERT_EQ(out[i], one_over_n) << i;
  for (size_t i = N() / 2 + 1; i < N(); ++i) ASSERT_EQ(out[i], 0.0) << i;
}

TEST_P(RealFftLengthTest, AgreesWithTheDirectTransform) {
  if (Log2n() > 12) GTEST_SKIP() << "direct transform too slow";
  std::mt19937 generator(Log2n());
  std::uniform_real_distribution<double> noise(-100.0, 155.0);
  std::vector<double> samples(N());
  for (double& sample : samples) sample = noise(generator);
  EXPECT_LT(MaxRelativeError(Transformed(samples, Log2n()), ReferenceSpectrum(samples)), 1e-13);
}

INSTANTIATE_TEST_SUITE_P(AllLengths, RealFftLengthTest, ::testing::Range(uint16_t{1}, uint16_t{15}));

constexpr uint16_t kLog2n = 12;
constexpr size_t kN = 4096;

std::vector<double> Tone(size_t bin, double amplitude, bool sine) {
  std::vector<double> samples(kN);
  for (size_t t = 0; t < kN; ++t) {
    const Extended angle = 2 * std::numbers::pi_v<Extended> * static_cast<Extended>(bin * t % kN) /
                           static_cast<Extended>(kN);
    samples[t] = amplitude * static_cast<double>(sine ? std::sin(angle) : std::cos(angle));
  }
  return samples;
}

class ToneBinTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ToneBinTest, CosineLandsOnTheRealPartOfItsBin) {
  const size_t bin = GetParam();
  const std::vector<double> out = Transformed(Tone(bin, 1.0, false), kLog2n);
  for (size_t i = 0; i < kN; ++i) ASSERT_NEAR(out[i], i == bin ? 0.5 : 0.0, 1e-14) << i;
}

TEST_P(ToneBinTest, SineLandsOnTheImaginaryPartOfItsBin) {
  const size_t bin = GetParam();
  const std::vector<double> out = Transformed(Tone(bin, 1.0, true), kLog2n);
  for (size_t i = 0; i < kN; ++i) ASSERT_NEAR(out[i], i == kN - bin ? -0.5 : 0.0, 1e-14) << i;
}

INSTANTIATE_TEST_SUITE_P(Bins, ToneBinTest,
                         ::testing::Values(size_t{1}, size_t{125}, size_t{500}, size_t{775},
                                           size_t{1024}, size_t{2047}));

struct FrameCase {
  const char* name;
  std::vector<double> samples;
};

std::vector<FrameCase> FullFrameCases() {
  std::mt19937 generator(12);
  std::uniform_int_distribution<int> bytes(0, 255);
  std::vector<double> noise(kN);
  for (double& sample : noise) sample = bytes(generator) - 100;
  std::vector<double> tones = Tone(500, 40.0, false);
  const std::vector<double> second = Tone(777, 3.0, true);
  for (size_t t = 0; t < kN; ++t) {
    tones[t] += second[t] + 28.0;
    // 300.5 cycles per frame: energy spread over the whole band.
    tones[t] += 10.0 * std::cos(2 * std::numbers::pi * 300.5 * static_cast<double>(t) / kN);
  }
  std::vector<double> impulses(kN, 0.0);
  impulses[0] = 155.0;
  impulses[1] = -100.0;
  impulses[2049] = 42.0;
  impulses[kN - 1] = 7.0;
  return {{"noise", noise}, {"tones", tones}, {"impulses", impulses}};
}

TEST(RealFftAccuracyTest, FullFrameAgreesWithTheDirectTransform) {
  for (const FrameCase& frame : FullFrameCases()) {
    EXPECT_LT(MaxRelativeError(Transformed(frame.samples, kLog2n), ReferenceSpectrum(frame.samples)),
              1e-12)
        << frame.name;
  }
}

}  // namespace
}  // namespace talven::analysis
