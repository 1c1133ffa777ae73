/*
 * Tests the in-place real FFT in three ways: against results known in advance, against a direct
 * DFT within a tolerance, and bit for bit against a plainly written transform. Transformed runs
 * the FFT on a copy, ReferenceSpectrum gives the direct answer and PlainRealFft the exact one. All
 * of them share one layout, with real parts rising from element 0 and imaginary parts falling from
 * the end. The last test compares the stored twiddle factors with the recurrence that PlainRealFft
 * also follows.
 */
#include "analysis/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <utility>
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
    const Extended angle =
        2 * std::numbers::pi_v<Extended> * static_cast<Extended>(m) / static_cast<Extended>(n);
    cosines[m] = std::cos(angle);
    sines[m] = std::sin(angle);
  }
  std::vector<double> packed(n);
  for (size_t k = 0; k <= n / 2; ++k) {
    Extended re = 0;
    Extended im = 0;
    for (size_t t = 0; t < n; ++t) {
      // The angle repeats after n steps, so the product reduced modulo n finds its value in a
      // table of one period.
      const size_t m = (k * t) % n;
      re += samples[t] * cosines[m];
      im -= samples[t] * sines[m];
    }
    packed[k] = static_cast<double>(re / static_cast<Extended>(n));
    // Bin k keeps its real part at k and its imaginary part at n - k. Bins 0 and n/2 have no
    // imaginary part for real input, so the n elements are just enough: for n = 8, elements 0 to 4
    // are real parts and 7, 6, 5 the imaginary parts of bins 1, 2, 3.
    if (k != 0 && k != n / 2) packed[n - k] = static_cast<double>(im / static_cast<Extended>(n));
  }
  return packed;
}

// The largest absolute error is divided by the largest expected magnitude, not element by element,
// so bins that should be near zero do not dominate. If all expected values are zero, the absolute
// error is returned.
double MaxRelativeError(const std::vector<double>& got, const std::vector<double>& want) {
  double largest = 0;
  double error = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    largest = std::max(largest, std::fabs(want[i]));
    error = std::max(error, std::fabs(got[i] - want[i]));
  }
  return largest == 0 ? error : error / largest;
}

// The samples come by value, so the caller keeps its input for computing the reference.
std::vector<double> Transformed(std::vector<double> samples, uint16_t log2n) {
  SplitRadixFft fft;
  EXPECT_TRUE(fft.RealFft(samples.data(), log2n));
  return samples;
}

// Comparing bits also tells 0.0 from -0.0, which == treats as equal.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value); }

TEST(RealFftTest, LengthTwoIsSumAndDifferenceHalved) {
  EXPECT_EQ(Transformed({3.0, 1.0}, 1), (std::vector<double>{2.0, 1.0}));
}

// 1e-308 is subnormal, so its exponent field is 0, less than log2n = 1, and the division by 2 is
// left out.
TEST(RealFftTest, TinyElementsAreNotScaled) {
  const std::vector<double> out = Transformed({1e-308, 0.0}, 1);
  EXPECT_EQ(Bits(out[0]), Bits(1e-308));
  EXPECT_EQ(Bits(out[1]), Bits(1e-308));
}

TEST(RealFftTest, ExponentFieldEqualToLog2nBecomesZero) {
  // 1.5 * 2^-1022 has exponent field 1: the field drops to 0 and the fraction bits stay.
  const double smallest_with_field_one = std::ldexp(1.5, -1022);
  const std::vector<double> out = Transformed({smallest_with_field_one, 0.0}, 1);
  // The input is 0x0018000000000000, and taking 1 from the exponent field leaves this value. An
  // arithmetic halving would give 0x000C000000000000 instead, so the test fixes the exponent edit
  // itself.
  EXPECT_EQ(Bits(out[0]), 0x0008000000000000u);
  EXPECT_EQ(Bits(out[1]), 0x0008000000000000u);
}

TEST(RealFftTest, RefusesLengthsOutsideOneToFourteenAndLeavesTheArray) {
  // Long enough for a transform of 2^16 elements, so a length that was wrongly accepted at 15 or
  // 16 would show as changed values rather than as a write past the end.
  std::vector<double> samples(1 << 16, 2.5);
  SplitRadixFft fft;
  for (uint16_t log2n : {uint16_t{0}, uint16_t{15}, uint16_t{16}, uint16_t{65535}}) {
    EXPECT_FALSE(fft.RealFft(samples.data(), log2n)) << log2n;
  }
  for (double value : samples) ASSERT_EQ(value, 2.5);
}

// The parameter is log2 of the length; the range used below leaves out its end, so it runs from 1
// to 14.
class RealFftLengthTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  uint16_t Log2n() const { return GetParam(); }
  size_t N() const { return size_t{1} << GetParam(); }
};

// Exact equality is fair here: the differences of equal values are exactly 0, and the sum 28 * N
// is divided by a power of two.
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
  // The direct transform takes about n * n / 2 steps, over eight million at n = 4096 and four
  // times more with each doubling.
  if (Log2n() > 12) GTEST_SKIP() << "direct transform too slow";
  // Seeding with the length gives each length its own noise, the same on every run.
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
    const Extended angle =
        2 * std::numbers::pi_v<Extended> * static_cast<Extended>(bin * t % kN) / static_cast<Extended>(kN);
    samples[t] = amplitude * static_cast<double>(sine ? std::sin(angle) : std::cos(angle));
  }
  return samples;
}

class ToneBinTest : public ::testing::TestWithParam<size_t> {};

// A real cosine splits evenly between its bin and the mirrored negative frequency. The layout
// keeps one of the two, hence 0.5 for amplitude 1.
TEST_P(ToneBinTest, CosineLandsOnTheRealPartOfItsBin) {
  const size_t bin = GetParam();
  const std::vector<double> out = Transformed(Tone(bin, 1.0, false), kLog2n);
  for (size_t i = 0; i < kN; ++i) ASSERT_NEAR(out[i], i == bin ? 0.5 : 0.0, 1e-14) << i;
}

// The forward transform subtracts the sine products, so a sine gives -0.5, stored at kN - bin: bin
// 125 is found in element 3971.
TEST_P(ToneBinTest, SineLandsOnTheImaginaryPartOfItsBin) {
  const size_t bin = GetParam();
  const std::vector<double> out = Transformed(Tone(bin, 1.0, true), kLog2n);
  for (size_t i = 0; i < kN; ++i) ASSERT_NEAR(out[i], i == kN - bin ? -0.5 : 0.0, 1e-14) << i;
}

// 1 and 2047 are the lowest and highest bins that have an imaginary element; 0 and 2048 would not
// fit the expectations above.
INSTANTIATE_TEST_SUITE_P(Bins, ToneBinTest,
                         ::testing::Values(size_t{1}, size_t{125}, size_t{500}, size_t{775}, size_t{1024},
                                           size_t{2047}));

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
    EXPECT_LT(MaxRelativeError(Transformed(frame.samples, kLog2n), ReferenceSpectrum(frame.samples)), 1e-12)
        << frame.name;
  }
}

// The transform written out plainly, one step after the other: the twiddle factors of every stage
// from cosl/sinl at the start of the stage and then the angle-addition recurrence per j, each product
// with a twiddle or with 1/sqrt(2) in extended precision, every element rounded to double when stored.
// Slow, but independent of the production code's twiddle tables and loop order.
void PlainRealFft(double* x, uint16_t log2n) {
  const uint32_t n = uint32_t{1} << log2n;
  const Extended inv_sqrt2 = 1.0L / std::sqrt(2.0L);

  // Bit-reversal permutation: j counts with its bits reversed, so for n = 8 elements 1 and 4
  // change places, and so do 3 and 6. Testing i < j swaps each pair once. The loop has to stop
  // before i = n - 1, where j has all its bits set and the inner loop would never end.
  uint32_t j = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    if (i < j) std::swap(x[i], x[j]);
    uint32_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }

  // Length-two butterflies, just on the pairs that the split-radix scheme leaves at this size. For
  // n = 16 the first pass takes 0, 4, 8 and 12, then s = 6 and d = 16 add the pair at 6, and s =
  // 30 ends the loop.
  uint32_t s = 0;
  uint32_t d = 4;
  do {
    for (uint32_t i = s; i < n; i += d) {
      const double a = x[i];
      const double b = x[i + 1];
      x[i] = a + b;
      x[i + 1] = a - b;
    }
    s = 2 * d - 2;
    d *= 4;
  } while (s < n - 1);

  // Each stage builds blocks of n2 elements from one half and two quarters finished earlier, so
  // the stages must run from small to large.
  for (uint16_t k = 2; k <= log2n; ++k) {
    const uint32_t n2 = uint32_t{1} << k;
    const uint32_t n4 = n2 / 4;
    const uint32_t n8 = n2 / 8;
    const Extended e = std::numbers::pi_v<Extended> / static_cast<Extended>(n2 / 2);
    const Extended c1 = std::cos(e);
    const Extended s1 = std::sin(e);
    const Extended c3 = std::cos(3 * e);
    const Extended s3 = std::sin(3 * e);

    s = 0;
    d = 2 * n2;
    // The same kind of stepping as for the pairs, now over blocks: with n2 = 4 and n = 16 they
    // start at 0 and 8, then at 12.
    do {
      for (uint32_t i = s; i <= n - 1; i += d) {
        uint32_t i1 = i;
        uint32_t i2 = i1 + n4;
        uint32_t i3 = i2 + n4;
        uint32_t i4 = i3 + n4;
        // The first element of each quarter has twiddle 1 and needs no product. The sum is taken
        // before x[i4] is overwritten, and x[i1] changes last because x[i3] needs its old value.
        const double t1 = x[i4] + x[i3];
        x[i4] = x[i4] - x[i3];
        x[i3] = x[i1] - t1;
        x[i1] = x[i1] + t1;
        // The middle of each quarter, where the angle is 45 degrees and one factor of 1/sqrt(2)
        // serves for sine and cosine. Blocks of four have quarters of one element and so no
        // middle.
        if (n4 != 1) {
          i1 += n8;
          i2 += n8;
          i3 += n8;
          i4 += n8;
          // Widening one operand first keeps the sum in extended precision; adding two doubles
          // could round before the product and change the last bit.
          const Extended u1 = (static_cast<Extended>(x[i3]) + x[i4]) * inv_sqrt2;
          const Extended u2 = (static_cast<Extended>(x[i3]) - x[i4]) * inv_sqrt2;
          x[i4] = static_cast<double>(x[i2] - u1);
          x[i3] = static_cast<double>(-static_cast<Extended>(x[i2]) - u1);
          x[i2] = static_cast<double>(x[i1] - u2);
          x[i1] = static_cast<double>(x[i1] + u2);
        }
      }
      s = 2 * d - n2;
      d *= 4;
    } while (s <= n - 1);

    Extended cc1 = c1;
    Extended ss1 = s1;
    Extended cc3 = c3;
    Extended ss3 = s3;
    // With n8 below 2 nothing is left to do, so the loop first runs for blocks of 16.
    for (uint32_t jj = 2; jj <= n8; ++jj) {
      if (jj > 2) {
        // The new cosine waits in a temporary because the sine on the next line still needs the
        // old one. From jj = 3 on, each step adds e to the first angle and 3e to the second.
        const Extended next_cc1 = c1 * cc1 - s1 * ss1;
        ss1 = s1 * cc1 + c1 * ss1;
        cc1 = next_cc1;
        const Extended next_cc3 = c3 * cc3 - s3 * ss3;
        ss3 = s3 * cc3 + c3 * ss3;
        cc3 = next_cc3;
      }
      s = 0;
      d = 2 * n2;
      do {
        for (uint32_t i = s; i <= n - 1; i += d) {
          const uint32_t i1 = i + jj - 1;
          const uint32_t i2 = i1 + n4;
          const uint32_t i3 = i2 + n4;
          const uint32_t i4 = i3 + n4;
          // i1 to i4 count up from the start of each quarter while i5 to i8 count down from its
          // end. With n2 = 16 and jj = 2 they are 1, 5, 9, 13 and 3, 7, 11, 15; the two special
          // cases above took the other eight elements.
          const uint32_t i5 = i + n4 - jj + 1;
          const uint32_t i6 = i5 + n4;
          const uint32_t i7 = i6 + n4;
          const uint32_t i8 = i7 + n4;
          const Extended t1 = x[i3] * cc1 + x[i7] * ss1;
          const Extended t2 = x[i7] * cc1 - x[i3] * ss1;
          Extended t3 = x[i4] * cc3 + x[i8] * ss3;
          Extended t4 = x[i8] * cc3 - x[i4] * ss3;
          const Extended t5 = t1 + t3;
          const Extended t6 = t2 + t4;
          // t3 and t4 are reused for the differences, so the sums t5 and t6 have to be formed
          // first.
          t3 = t1 - t3;
          t4 = t2 - t4;
          const double old1 = x[i1];
          const double old2 = x[i2];
          const double old5 = x[i5];
          const double old6 = x[i6];
          x[i8] = static_cast<double>(old6 + t6);
          x[i3] = static_cast<double>(t6 - old6);
          x[i4] = static_cast<double>(old2 - t3);
          x[i7] = static_cast<double>(-static_cast<Extended>(old2) - t3);
          x[i6] = static_cast<double>(old1 - t5);
          x[i1] = static_cast<double>(old1 + t5);
          x[i2] = static_cast<double>(old5 + t4);
          x[i5] = static_cast<double>(old5 - t4);
        }
        s = 2 * d - n2;
        d *= 4;
      } while (s <= n - 1);
    }
  }

  // Divides by n by lowering the exponent field: for log2n = 2, 112.0 has field 1029 and becomes
  // 28.0 with field 1027. A smaller field than log2n would borrow from the sign bit, so those
  // elements, zeros among them, stay as they are.
  const uint64_t exponent_step = static_cast<uint64_t>(log2n) << 52;
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t bits = std::bit_cast<uint64_t>(x[i]);
    if (((bits >> 52) & 0x7FF) >= log2n) x[i] = std::bit_cast<double>(bits - exponent_step);
  }
}

// Frames that exercise every twiddle with operands of many magnitudes and both signs.
std::vector<std::vector<double>> BitExactFrames(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> bytes(0, 255);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponents(-40, 40);
  std::vector<double> captured(n);
  std::vector<double> scattered(n);
  std::vector<double> tones(n);
  for (size_t t = 0; t < n; ++t) {
    captured[t] = bytes(generator) - 100;
    scattered[t] = std::ldexp(unit(generator), exponents(generator));
    tones[t] = 40.0 * std::cos(2 * std::numbers::pi * 0.3 * static_cast<double>(t)) +
               3.0 * std::sin(2 * std::numbers::pi * 0.123 * static_cast<double>(t)) + 28.0;
  }
  // Outputs around 2^(log2n - 1022), where the exponent edit stops, and in the subnormal range.
  std::vector<double> tiny(n);
  // With log2n from 1 to 14 the boundary lies between 2^-1021 and 2^-1008, inside this range of
  // exponents.
  std::uniform_int_distribution<int> tiny_exponents(-1030, -1000);
  for (double& sample : tiny) sample = std::ldexp(unit(generator), tiny_exponents(generator));
  return {captured, scattered, tones, tiny};
}

// Returns the index of the first element whose bits differ, or the full length when none does,
// which is what the caller compares with n.
uint64_t FirstDifference(const std::vector<double>& got, const std::vector<double>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (Bits(got[i]) != Bits(want[i])) return i;
  }
  return want.size();
}

class RealFftBitExactTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(RealFftBitExactTest, EveryOutputBitMatchesThePlainTransform) {
  const uint16_t log2n = GetParam();
  const size_t n = size_t{1} << log2n;
  SplitRadixFft fft;
  for (uint32_t seed : {1u, 2u, 3u}) {
    // Seeds run from 101 to 114, 201 to 214 and 301 to 314, so no two lengths or rounds share one.
    for (const std::vector<double>& frame : BitExactFrames(n, seed * 100 + log2n)) {
      std::vector<double> want = frame;
      PlainRealFft(want.data(), log2n);
      // Twice on the same object: nothing of one call may leak into the next.
      for (int call = 0; call < 2; ++call) {
        std::vector<double> got = frame;
        ASSERT_TRUE(fft.RealFft(got.data(), log2n));
        const uint64_t at = FirstDifference(got, want);
        // The message is built only on failure, when at is below n; evaluated after a match,
        // got[at] would lie past the end.
        ASSERT_EQ(at, n) << "element " << at << ": " << got[at] << " vs " << want[at];
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllLengths, RealFftBitExactTest, ::testing::Range(uint16_t{1}, uint16_t{15}));

bool SameBits(Extended a, Extended b) {
  // The 80-bit value only: the bytes above it are padding.
  return std::memcmp(&a, &b, 10) == 0;
}

TEST(RealFftTwiddleTest, StoredTwiddlesAreThoseOfTheStageRecurrence) {
  const SplitRadixFft fft;
  // Stage 4 is the first with n2 / 8 of at least 2; smaller blocks use no twiddle from the
  // recurrence.
  for (uint16_t stage = 4; stage <= SplitRadixFft::kMaxLog2Size; ++stage) {
    const uint32_t n2 = uint32_t{1} << stage;
    const Extended e = std::numbers::pi_v<Extended> / static_cast<Extended>(n2 / 2);
    const Extended c1 = std::cos(e);
    const Extended s1 = std::sin(e);
    const Extended c3 = std::cos(3 * e);
    const Extended s3 = std::sin(3 * e);
    Extended cc1 = c1;
    Extended ss1 = s1;
    Extended cc3 = c3;
    Extended ss3 = s3;
    for (uint32_t j = 2; j <= n2 / 8; ++j) {
      if (j > 2) {
        // The recurrence has to be repeated in the same order of operations, since its rounding
        // errors build up with j and a direct cosine of the angle could differ in the last bits.
        const Extended next_cc1 = c1 * cc1 - s1 * ss1;
        ss1 = s1 * cc1 + c1 * ss1;
        cc1 = next_cc1;
        const Extended next_cc3 = c3 * cc3 - s3 * ss3;
        ss3 = s3 * cc3 + c3 * ss3;
        cc3 = next_cc3;
      }
      const SplitRadixFft::StageTwiddles stored = fft.TwiddlesOf(stage, j);
      ASSERT_TRUE(SameBits(stored.cc1, cc1)) << "stage " << stage << " j " << j;
      ASSERT_TRUE(SameBits(stored.ss1, ss1)) << "stage " << stage << " j " << j;
      ASSERT_TRUE(SameBits(stored.cc3, cc3)) << "stage " << stage << " j " << j;
      ASSERT_TRUE(SameBits(stored.ss3, ss3)) << "stage " << stage << " j " << j;
    }
  }
}

}  // namespace
}  // namespace talven::analysis
