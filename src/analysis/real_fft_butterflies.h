#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/real_fft.h"

namespace talven::analysis::real_fft_internal {

// The general butterflies of one index j in every block of a stage. block_starts lists the first
// index i of each block; x1 points at x[j - 1] and x5 at x[N4 - j + 1], so that the butterfly of
// block i works on x1[i + m N4] and x5[i + m N4] for m = 0..3.
void GeneralButterflies(double* x1, double* x5, uint32_t n4, const Twiddles& twiddles,
                        const uint32_t* block_starts, size_t block_count);

}  // namespace talven::analysis::real_fft_internal
