#include "analysis/real_fft.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <numbers>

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

// The general butterflies of one index j in every block of a stage. block_starts lists the first
// index i of each block; x1 points at x[j - 1] and x5 at x[N4 - j + 1], so that the butterfly of
// block i works on x1[i + m N4] and x5[i + m N4] for m = 0..3.
//
// On x86-64 the loop is written for the x87 unit by hand: the compiler cannot keep the four extended
// twiddles in the eight-register stack and spills them as 80-bit values, which cost more than the
// arithmetic. Here they stay on the stack for the whole loop, the four temporaries take the other four
// registers, and every operation is the one the plain code below performs, on the same operands.
void GeneralButterflies(double* x1, double* x5, uint32_t n4, const Twiddles& twiddles,
                        const uint32_t* block_starts, size_t block_count) {
#if defined(__x86_64__) && defined(__GNUC__) && __LDBL_MANT_DIG__ == 64
  // The loop addresses the twiddle halves by these offsets.
  static_assert(offsetof(Twiddles, cc1) == 0 && offsetof(Twiddles, ss1) == 16 &&
                offsetof(Twiddles, cc3) == 32 && offsetof(Twiddles, ss3) == 48 &&
                offsetof(SplitExtended, lo) == 8);
  const uint32_t* block = block_starts;
  const uint32_t* const blocks_end = block_starts + block_count;
  const uint64_t stride_bytes = uint64_t{n4} * sizeof(double);
  const uint64_t stride3_bytes = 3 * stride_bytes;
  // The new x6 is stored before the old one has served x8 and x3, so the old one is put aside.
  double old_x6 = 0;
  uint64_t p1;
  uint64_t p5;
  uint64_t held;
  // Stack pictures are top first; R stands for the resident twiddles c1 s1 c3 s3.
  asm volatile(
      ".intel_syntax noprefix\n\t"
      "fld qword ptr [%[tw] + 48]\n\t"
      "fadd qword ptr [%[tw] + 56]\n\t"  // s3
      "fld qword ptr [%[tw] + 32]\n\t"
      "fadd qword ptr [%[tw] + 40]\n\t"  // c3 s3
      "fld qword ptr [%[tw] + 16]\n\t"
      "fadd qword ptr [%[tw] + 24]\n\t"  // s1 c3 s3
      "fld qword ptr [%[tw]]\n\t"
      "fadd qword ptr [%[tw] + 8]\n\t"  // R
      "1:\n\t"
      "mov %k[p1], dword ptr [%[block]]\n\t"
      "lea %[p5], [%[x5] + %[p1] * 8]\n\t"
      "lea %[p1], [%[x1] + %[p1] * 8]\n\t"
      "mov %[held], qword ptr [%[p5] + %[s]]\n\t"
      "mov qword ptr [%[old_x6]], %[held]\n\t"
      // t1 = x3 cc1 + x7 ss1
      "fld qword ptr [%[p1] + %[s] * 2]\n\t"
      "fmul st, st(1)\n\t"
      "fld qword ptr [%[p5] + %[s] * 2]\n\t"
      "fmul st, st(3)\n\t"
      "faddp st(1), st\n\t"  // t1 R
      // t2 = x7 cc1 - x3 ss1
      "fld qword ptr [%[p5] + %[s] * 2]\n\t"
      "fmul st, st(2)\n\t"
      "fld qword ptr [%[p1] + %[s] * 2]\n\t"
      "fmul st, st(4)\n\t"
      "fsubp st(1), st\n\t"  // t2 t1 R
      // t3 = x4 cc3 + x8 ss3
      "fld qword ptr [%[p1] + %[s3]]\n\t"
      "fmul st, st(5)\n\t"
      "fld qword ptr [%[p5] + %[s3]]\n\t"
      "fmul st, st(7)\n\t"
      "faddp st(1), st\n\t"  // t3 t2 t1 R
      // t5 = t1 + t3, then t3 = t1 - t3
      "fld st(0)\n\t"
      "fadd st, st(3)\n\t"
      "fxch st(1)\n\t"
      "fsubp st(3), st\n\t"  // t5 t2 t3 R
      // x6 = x1 - t5, x1 = x1 + t5
      "fld qword ptr [%[p1]]\n\t"
      "fsub st, st(1)\n\t"
      "fstp qword ptr [%[p5] + %[s]]\n\t"
      "fadd qword ptr [%[p1]]\n\t"
      "fstp qword ptr [%[p1]]\n\t"  // t2 t3 R
      // t4 = x8 cc3 - x4 ss3
      "fld qword ptr [%[p5] + %[s3]]\n\t"
      "fmul st, st(5)\n\t"
      "fld qword ptr [%[p1] + %[s3]]\n\t"
      "fmul st, st(7)\n\t"
      "fsubp st(1), st\n\t"  // t4 t2 t3 R
      // t6 = t2 + t4, then t4 = t2 - t4
      "fld st(0)\n\t"
      "fadd st, st(2)\n\t"
      "fxch st(1)\n\t"
      "fsubp st(2), st\n\t"  // t6 t4 t3 R
      // x8 = x6 + t6, x3 = t6 - x6
      "fld qword ptr [%[old_x6]]\n\t"
      "fadd st, st(1)\n\t"
      "fstp qword ptr [%[p5] + %[s3]]\n\t"
      "fsub qword ptr [%[old_x6]]\n\t"
      "fstp qword ptr [%[p1] + %[s] * 2]\n\t"  // t4 t3 R
      // x7 = -x2 - t3, x4 = x2 - t3
      "fld qword ptr [%[p1] + %[s]]\n\t"
      "fchs\n\t"
      "fsub st, st(2)\n\t"
      "fstp qword ptr [%[p5] + %[s] * 2]\n\t"
      "fxch st(1)\n\t"
      "fsubr qword ptr [%[p1] + %[s]]\n\t"
      "fstp qword ptr [%[p1] + %[s3]]\n\t"  // t4 R
      // x2 = x5 + t4, x5 = x5 - t4
      "fld qword ptr [%[p5]]\n\t"
      "fadd st, st(1)\n\t"
      "fstp qword ptr [%[p1] + %[s]]\n\t"
      "fsubr qword ptr [%[p5]]\n\t"
      "fstp qword ptr [%[p5]]\n\t"  // R
      "add %[block], 4\n\t"
      "cmp %[block], %[blocks_end]\n\t"
      "jne 1b\n\t"
      "fstp st(0)\n\t"
      "fstp st(0)\n\t"
      "fstp st(0)\n\t"
      "fstp st(0)\n\t"
      ".att_syntax prefix\n\t"
      : [block] "+r"(block), [p1] "=&r"(p1), [p5] "=&r"(p5), [held] "=&r"(held)
      : [blocks_end] "r"(blocks_end), [x1] "r"(x1), [x5] "r"(x5), [s] "r"(stride_bytes),
        [s3] "r"(stride3_bytes), [tw] "r"(&twiddles), [old_x6] "r"(&old_x6)
      : "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
#else
  const Extended cc1 = Join(twiddles.cc1);
  const Extended ss1 = Join(twiddles.ss1);
  const Extended cc3 = Join(twiddles.cc3);
  const Extended ss3 = Join(twiddles.ss3);
  for (size_t b = 0; b < block_count; ++b) {
    double* const p1 = x1 + block_starts[b];
    double* const p5 = x5 + block_starts[b];
    double& x1r = p1[0];
    double& x2 = p1[n4];
    double& x3 = p1[2 * n4];
    double& x4 = p1[3 * n4];
    double& x5r = p5[0];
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
    x7 = static_cast<double>(-static_cast<Extended>(x2) - t3b);
    x8 = static_cast<double>(x6 + t6);
    x3 = static_cast<double>(t6 - x6);
    x6 = static_cast<double>(x1r - t5);
    x1r = static_cast<double>(x1r + t5);
    x2 = static_cast<double>(x5r + t4b);
    x5r = static_cast<double>(x5r - t4b);
  }
#endif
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
