#include "analysis/real_fft.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "analysis/real_fft_butterflies.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talven::analysis {
namespace {

using Extended = long double;

constexpr int kExponentShift = 52;
constexpr uint64_t kExponentMask = 0x7FF;
// Blocks of a stage are disjoint runs of 2^stage elements, and general butterflies start at stage 4.
constexpr size_t kMaxBlocks = (size_t{1} << SplitRadixFft::kMaxLog2Size) / 16;

using real_fft_internal::GeneralButterflies;
using real_fft_internal::SplitExtended;
using real_fft_internal::Twiddles;

SplitExtended Split(Extended value) {
  const double hi = static_cast<double>(value);
  return {hi, static_cast<double>(value - hi)};
}

Extended Join(const SplitExtended& split) { return static_cast<Extended>(split.hi) + split.lo; }

// cos and sin of (j - 1) e for j = 2 .. last_j, from cos e and sin e by angle addition, into
// table[j - 2]; the two members of each entry are reached through the given pointers into table[0].
void FillRecurrence(Extended c, Extended s, uint32_t last_j, SplitExtended* cos_out, SplitExtended* sin_out) {
  constexpr size_t kStride = sizeof(Twiddles) / sizeof(SplitExtended);
  Extended cc = c;
  Extended ss = s;
  for (uint32_t j = 2; j <= last_j; ++j) {
    if (j > 2) {
      const Extended next_cc = c * cc - s * ss;
      ss = s * cc + c * ss;
      cc = next_cc;
    }
    cos_out[(j - 2) * kStride] = Split(cc);
    sin_out[(j - 2) * kStride] = Split(ss);
  }
}

// The stage's angle e = 2 pi / 2^stage, as pi over half the block length.
Extended StageAngle(uint16_t stage) {
  return std::numbers::pi_v<Extended> / static_cast<Extended>(uint32_t{1} << (stage - 1));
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
#if defined(__SSE2__)
      // (a, b) and (b, a) side by side give a + b and a - b in the low lanes.
      const __m128d pair = _mm_loadu_pd(x + i);
      const __m128d swapped = _mm_shuffle_pd(pair, pair, 1);
      _mm_storeu_pd(x + i, _mm_unpacklo_pd(_mm_add_pd(pair, swapped), _mm_sub_pd(pair, swapped)));
#else
      const double a = x[i];
      const double b = x[i + 1];
      x[i] = a + b;
      x[i + 1] = a - b;
#endif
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
  // Two elements at a time (n is at least 2 and even), on 32-bit lanes: the exponent field lies in the
  // upper half of each element, and subtracting log2n from a field that holds at least log2n never
  // borrows out of it. The lower halves meet a zero mask and a zero step and pass unchanged.
  const int32_t field_step = static_cast<int32_t>(exponent_step >> 32);
  const int32_t field_mask = static_cast<int32_t>((kExponentMask << kExponentShift) >> 32);
  const __m128i upper_field = _mm_set_epi32(field_mask, 0, field_mask, 0);
  const __m128i below_step = _mm_set_epi32(field_step - 1, 0, field_step - 1, 0);
  const __m128i step = _mm_set_epi32(field_step, 0, field_step, 0);
  for (uint32_t i = 0; i < n; i += 2) {
    __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    const __m128i takes_step = _mm_cmpgt_epi32(_mm_and_si128(bits, upper_field), below_step);
    bits = _mm_sub_epi32(bits, _mm_and_si128(takes_step, step));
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

SplitRadixFft::SplitRadixFft() : InvSqrt2(1.0L / std::sqrt(2.0L)) {
  for (uint16_t log2n = kMinLog2Size; log2n <= kMaxLog2Size; ++log2n) {
    swap_lists_[log2n] = DigitReverseSwaps<SwapPair>(uint32_t{1} << log2n);
  }
  // A stage's twiddles depend on nothing but the stage, so they are computed here once, by the same
  // sine/cosine calls and recurrence a stage would run, instead of on every transform.
  uint32_t count = 0;
  for (uint16_t stage = 2; stage <= kMaxLog2Size; ++stage) {
    stage_first_[stage] = count;
    const uint32_t n8 = (uint32_t{1} << stage) / 8;
    if (n8 >= 2) count += n8 - 1;
  }
  stage_twiddles_.resize(count);
  for (uint16_t stage = 2; stage <= kMaxLog2Size; ++stage) {
    const uint32_t n8 = (uint32_t{1} << stage) / 8;
    if (n8 < 2) continue;
    const Extended e = StageAngle(stage);
    Twiddles* const table = stage_twiddles_.data() + stage_first_[stage];
    FillRecurrence(std::cos(e), std::sin(e), n8, &table->cc1, &table->ss1);
    FillRecurrence(std::cos(3 * e), std::sin(3 * e), n8, &table->cc3, &table->ss3);
  }
}

bool SplitRadixFft::RealFft(double* x, uint16_t log2n) const {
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

void SplitRadixFft::LShapedStage(double* x, uint32_t n, uint16_t stage) const {
  const uint32_t n2 = uint32_t{1} << stage;
  const uint32_t n4 = n2 / 4;
  const uint32_t n8 = n2 / 8;
  // Reloading an 80-bit value costs several times an addition, so the loop rebuilds InvSqrt2 from
  // its exact two-double form.
  const SplitExtended inv_sqrt2_split = Split(InvSqrt2);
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
        const Extended inv_sqrt2 = Join(inv_sqrt2_split);
        const Extended t1e = (static_cast<Extended>(x[i3]) + x[i4]) * inv_sqrt2;
        const Extended t2e = (static_cast<Extended>(x[i3]) - x[i4]) * inv_sqrt2;
        const double x1 = x[i1];
        const double x2 = x[i2];
        x[i4] = static_cast<double>(x2 - t1e);
        x[i3] = static_cast<double>(-static_cast<Extended>(x2) - t1e);
        x[i2] = static_cast<double>(x1 - t2e);
        x[i1] = static_cast<double>(x1 + t2e);
      }
    }
    s = 2 * d - n2;
    d *= 4;
  } while (s <= n - 1);

  if (n8 < 2) return;
  // Every j visits the same blocks.
  std::array<uint32_t, kMaxBlocks> block_starts;
  size_t block_count = 0;
  s = 0;
  d = 2 * n2;
  do {
    for (uint32_t i = s; i <= n - 1; i += d) block_starts[block_count++] = i;
    s = 2 * d - n2;
    d *= 4;
  } while (s <= n - 1);
  const Twiddles* const table = stage_twiddles_.data() + stage_first_[stage];
  for (uint32_t j = 2; j <= n8; ++j) {
    GeneralButterflies(x + (j - 1), x + (n4 - j + 1), n4, table[j - 2], block_starts.data(), block_count);
  }
}

SplitRadixFft::StageTwiddles SplitRadixFft::TwiddlesOf(uint16_t stage, uint32_t j) const {
  const Twiddles& twiddles = stage_twiddles_[stage_first_[stage] + j - 2];
  return {Join(twiddles.cc1), Join(twiddles.ss1), Join(twiddles.cc3), Join(twiddles.ss3)};
}

}  // namespace talven::analysis
