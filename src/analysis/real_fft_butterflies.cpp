#include "analysis/real_fft_butterflies.h"

#include <cstddef>

namespace talven::analysis::real_fft_internal {

namespace {
using Extended = long double;
[[maybe_unused]] Extended Join(const SplitExtended& split) {
  return static_cast<Extended>(split.hi) + split.lo;
}
}  // namespace

// On x86-64 the loop is written for the x87 unit by hand: the compiler cannot keep the four extended
// twiddles in the eight-register stack and spills them as 80-bit values, which cost more than the
// arithmetic. Here they stay on the stack for the whole loop, the four temporaries take the other four
// registers, and every operation is the one the plain code below performs, on the same operands. It is
// written for GCC's operands in Intel syntax; clang builds (the sanitizer and fuzzing ones) take the plain
// code.
void GeneralButterflies(double* x1, double* x5, uint32_t n4, const Twiddles& twiddles,
                        const uint32_t* block_starts, size_t block_count) {
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && __LDBL_MANT_DIG__ == 64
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

}  // namespace talven::analysis::real_fft_internal
