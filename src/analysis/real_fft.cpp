#include "analysis/real_fft.h"

#include <bit>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talven::analysis {
namespace {

using Extended = long double;

constexpr int kExponentShift = 52;
constexpr uint64_t kExponentMask = 0x7FF;

using real_fft_internal::SplitExtended;
using real_fft_internal::Twiddles;

SplitExtended Split(Extended value) {
  const double hi = static_cast<double>(value);
  return {hi, static_cast<double>(value - hi)};
}

Extended Join(const SplitExtended& split) { return static_cast<Extended>(split.hi) + split.lo; }

// cos and sin of (j - 1) e for j = 2 .. last_j, from cos e and sin e by angle addition, into
// table[j]; the two members of each entry are reached through the given pointers into table[0].
void FillRecurrence(Extended c, Extended s, uint32_t last_j, SplitExtended* cos_out,
                    SplitExtended* sin_out) {
  constexpr size_t kStride = sizeof(Twiddles) / sizeof(SplitExtended);
  Extended cc = c;
  Extended ss = s;
  for (uint32_t j = 2; j <= last_j; ++j) {
    if (j > 2) {
      const Extended next_cc = c * cc - s * ss;
      ss = s * cc + c * ss;
      cc = next_cc;
    }
    cos_out[j * kStride] = Split(cc);
    sin_out[j * kStride] = Split(ss);
  }
}

// The swaps of the digit-reverse counter, in the order the counter makes them.
template <typename SwapPair>
std::vector<SwapPair> DigitReverseSwaps(uint32_t n) {
  std::vector<SwapPair> swaps;
  uint32_t j = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    if (i < j) swaps.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(j)});
    uint32_t k = n / 2;
    while (k <= j) {
      j -= k;
      k /= 2;
    }
    j += k;
  }
  return swaps;
}

void LengthTwoButterflies(double* x, uint32_t n) {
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
}

// Divides by N = 2^log2n on the exponent field: elements too small to take it (zeros, subnormals and
// magnitudes below 2^(log2n - 1022)) stay as they are.
void NormaliseExponents(double* x, uint32_t n, uint16_t log2n) {
  const uint64_t exponent_step = static_cast<uint64_t>(log2n) << kExponentShift;
#if defined(__SSE2__)
  // Two elements at a time; n is at least 2 and even.
  const __m128i step = _mm_set1_epi64x(static_cast<int64_t>(exponent_step));
  const __m128i least_exponent = _mm_set1_epi64x(log2n);
  const __m128i field_mask = _mm_set1_epi64x(static_cast<int64_t>(kExponentMask));
  const __m128i one = _mm_set1_epi64x(1);
  for (uint32_t i = 0; i < n; i += 2) {
    __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i exponent = _mm_and_si128(_mm_srli_epi64(bits, kExponentShift), field_mask);
    // The exponent is below 2^11, so the sign of exponent - log2n is bit 63 of the difference.
    const __m128i below = _mm_srli_epi64(_mm_sub_epi64(exponent, least_exponent), 63);
    const __m128i scaled = _mm_sub_epi64(below, one);  // all ones where the element takes the step
    bits = _mm_sub_epi64(bits, _mm_and_si128(scaled, step));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(x + i), bits);
  }
#else
  for (uint32_t i = 0; i < n; ++i) {
    const uint64_t bits = std::bit_cast<uint64_t>(x[i]);
    const uint64_t exponent = (bits >> kExponentShift) & kExponentMask;
    if (exponent >= log2n) x[i] = std::bit_cast<double>(bits - exponent_step);
  }
#endif
}

}  // namespace

SplitRadixFft::SplitRadixFft()
    : InvSqrt2(1.0L / std::sqrt(2.0L)),
      twiddle_scratch_((size_t{1} << kMaxLog2Size) / 8 + 1) {
  for (uint16_t log2n = kMinLog2Size; log2n <= kMaxLog2Size; ++log2n) {
    swap_lists_[log2n] = DigitReverseSwaps<SwapPair>(uint32_t{1} << log2n);
  }
}

bool SplitRadixFft::RealFft(double* x, uint16_t log2n) {
  if (log2n < kMinLog2Size || log2n > kMaxLog2Size) return false;
  const uint32_t n = uint32_t{1} << log2n;
  BitReverse(x, log2n);
  LengthTwoButterflies(x, n);
  for (uint16_t stage = 2; stage <= log2n; ++stage) LShapedStage(x, n, stage);
  NormaliseExponents(x, n, log2n);
  return true;
}

void SplitRadixFft::BitReverse(double* x, uint16_t log2n) const {
  for (const SwapPair& swap : swap_lists_[log2n]) {
    const double held = x[swap.first];
    x[swap.first] = x[swap.second];
    x[swap.second] = held;
  }
}

void SplitRadixFft::LShapedStage(double* x, uint32_t n, uint16_t stage) {
  const uint32_t n2 = uint32_t{1} << stage;
  const uint32_t n4 = n2 / 4;
  const uint32_t n8 = n2 / 8;
  const Extended e = std::numbers::pi_v<Extended> / static_cast<Extended>(n2 / 2);
  const Extended c1 = std::cos(e);
  const Extended s1 = std::sin(e);
  const Extended c3 = std::cos(3 * e);
  const Extended s3 = std::sin(3 * e);

  // The first butterfly of each block needs no general twiddle.
  uint32_t s = 0;
  uint32_t d = 2 * n2;
  do {
    for (uint32_t i = s; i <= n - 1; i += d) {
      uint32_t i1 = i;
      uint32_t i2 = i1 + n4;
      uint32_t i3 = i2 + n4;
      uint32_t i4 = i3 + n4;
      const double t1 = x[i4] + x[i3];
      x[i4] = x[i4] - x[i3];
      x[i3] = x[i1] - t1;
      x[i1] = x[i1] + t1;
      if (n4 != 1) {
        i1 += n8;
        i2 += n8;
        i3 += n8;
        i4 += n8;
        const Extended t1e = (static_cast<Extended>(x[i3]) + x[i4]) * InvSqrt2;
        const Extended t2e = (static_cast<Extended>(x[i3]) - x[i4]) * InvSqrt2;
        const double x1 = x[i1];
        const double x2 = x[i2];
        x[i4] = static_cast<double>(x2 - t1e);
        x[i3] = static_cast<double>(-x2 - t1e);
        x[i2] = static_cast<double>(x1 - t2e);
        x[i1] = static_cast<double>(x1 + t2e);
      }
    }
    s = 2 * d - n2;
    d *= 4;
  } while (s <= n - 1);

  // The recurrence runs ahead of the butterflies into a table of the stage's twiddles, each held
  // exactly as a pair of doubles: its chain of dependent products then stays in x87 registers, and
  // the butterflies reload a pair far more cheaply than an 80-bit spill.
  Twiddles* const table = twiddle_scratch_.data();
  FillRecurrence(c1, s1, n8, &table->cc1, &table->ss1);
  FillRecurrence(c3, s3, n8, &table->cc3, &table->ss3);
  for (uint32_t j = 2; j <= n8; ++j) {
    const Twiddles& twiddles = table[j];
    const uint32_t low_offset = j - 1;        // i1 - i
    const uint32_t high_offset = n4 - j + 1;  // i5 - i
    s = 0;
    d = 2 * n2;
    do {
      for (uint32_t i = s; i <= n - 1; i += d) {
        const Extended cc1 = Join(twiddles.cc1);
        const Extended ss1 = Join(twiddles.ss1);
        const Extended cc3 = Join(twiddles.cc3);
        const Extended ss3 = Join(twiddles.ss3);
        double* const p1 = x + i + low_offset;
        double* const p5 = x + i + high_offset;
        double& x1 = p1[0];
        double& x2 = p1[n4];
        double& x3 = p1[2 * n4];
        double& x4 = p1[3 * n4];
        double& x5 = p5[0];
        double& x6 = p5[n4];
        double& x7 = p5[2 * n4];
        double& x8 = p5[3 * n4];
        const Extended t1 = x3 * cc1 + x7 * ss1;
        const Extended t2 = x7 * cc1 - x3 * ss1;
        const Extended t3 = x4 * cc3 + x8 * ss3;
        const Extended t4 = x8 * cc3 - x4 * ss3;
        const Extended t5 = t1 + t3;
        const Extended t6 = t2 + t4;
        const Extended t3b = t1 - t3;
        const Extended t4b = t2 - t4;
        // Each old value is read before the store that overwrites it, so no copy needs holding.
        x4 = static_cast<double>(x2 - t3b);
        x7 = static_cast<double>(-x2 - t3b);
        x8 = static_cast<double>(x6 + t6);
        x3 = static_cast<double>(t6 - x6);
        x6 = static_cast<double>(x1 - t5);
        x1 = static_cast<double>(x1 + t5);
        x2 = static_cast<double>(x5 + t4b);
        x5 = static_cast<double>(x5 - t4b);
      }
      s = 2 * d - n2;
      d *= 4;
    } while (s <= n - 1);
  }
}

}  // namespace talven::analysis
