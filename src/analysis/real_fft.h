#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace talven::analysis {

namespace real_fft_internal {
// An extended value held exactly as the sum of two doubles: 64 significant bits fit in 53 + 53.
struct SplitExtended {
  double hi;
  double lo;
};
// The twiddle factors of one butterfly index j of a stage.
struct Twiddles {
  SplitExtended cc1;
  SplitExtended ss1;
  SplitExtended cc3;
  SplitExtended ss3;
};
}  // namespace real_fft_internal

// In-place split-radix real-valued FFT (Sorensen, Jones, Heideman and Burrus, 1987), decimation in
// time, scaled by 1/N. Output layout for N = 2^log2n: element k holds Re X(k) for 0 <= k <= N/2 and
// element N - k holds Im X(k) for 1 <= k < N/2, with X(k) = (1/N) sum x(t) e^(-2 pi i k t / N).
//
// Twiddle factors and all arithmetic that involves them run in x87 extended precision; every element
// is rounded back to binary64 when a butterfly stores it.
class SplitRadixFft {
 public:
  static constexpr uint16_t kMinLog2Size = 1;
  // The PC's 16-bit indices end here; longer arrays are refused rather than looped over.
  static constexpr uint16_t kMaxLog2Size = 14;

  // The twiddle factors of butterfly j of stage k: cos and sin of (j - 1) e and of 3 (j - 1) e,
  // e = 2 pi / 2^k, as the stage's recurrence produces them.
  struct StageTwiddles {
    long double cc1;
    long double ss1;
    long double cc3;
    long double ss3;
  };

  // Computes InvSqrt2, the bit-reversal swap lists of every accepted length and the twiddle factors
  // of every stage (about 256 KiB in all).
  SplitRadixFft();

  // Transforms x[0 .. 2^log2n - 1] in place. Returns false, leaving x untouched, when log2n lies
  // outside kMinLog2Size..kMaxLog2Size. Reads the tables only, so calls may run concurrently.
  bool RealFft(double* x, uint16_t log2n) const;

  // The twiddle factors the butterflies of stage k (4..kMaxLog2Size) use for index j
  // (2 <= j <= 2^k / 8).
  StageTwiddles TwiddlesOf(uint16_t stage, uint32_t j) const;

 private:
  struct SwapPair {
    uint16_t first;
    uint16_t second;
  };

  void BitReverse(double* x, uint16_t log2n) const;
  void LShapedStage(double* x, uint32_t n, uint16_t stage) const;

  const long double InvSqrt2;
  std::array<std::vector<SwapPair>, kMaxLog2Size + 1> swap_lists_;
  // The twiddles of stage k for j = 2 .. 2^k / 8 start at stage_twiddles_[stage_first_[k]]. They
  // depend on the stage only, so every length shares them.
  std::vector<real_fft_internal::Twiddles> stage_twiddles_;
  std::array<uint32_t, kMaxLog2Size + 1> stage_first_{};
};

}  // namespace talven::analysis
