#include "audio/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace talven::platform {

namespace {

// Taps at the input rate when converting up (more in proportion when converting down), the cut-off
// as a share of the lower rate, and the Kaiser window's shape: measured to keep the waveform flat to
// 2.7 kHz at 8 kHz and every alias or image that could reach the display band below -90 dB.
constexpr int kTapsConvertingUp = 12;
constexpr double kCutoffShareOfLowerRate = 0.55;
constexpr double kKaiserBeta = 10.0;
constexpr int kLanes = 4;
// A rate a hair above the output rate (a file at 8197 Hz for the 8196.7 Hz card) needs no more taps.
constexpr double kRatioSlack = 0.01;

using Float4 = float __attribute__((vector_size(kLanes * sizeof(float))));

Float4 Load4(const float* p) {
  Float4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The modified Bessel function of order zero, by its series: the Kaiser window's building block.
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50 && term > 1e-17 * sum; ++k) {
    const double half_x_over_k = x / (2.0 * k);
    term *= half_x_over_k * half_x_over_k;
    sum += term;
  }
  return sum;
}

// The four lanes of a sum, added up in the order (0 + 2) + (1 + 3).
float SumOfLanes(Float4 sum) { return (sum[0] + sum[2]) + (sum[1] + sum[3]); }

// SumOfLanes of each of four sums.
void StoreLaneSums(const Float4 (&sums)[kLanes], float* out) {
#if defined(__SSE2__)
  // Transposed, so four outputs cost one set of shuffles instead of four.
  const __m128 s0 = sums[0];
  const __m128 s1 = sums[1];
  const __m128 s2 = sums[2];
  const __m128 s3 = sums[3];
  const __m128 low01 = _mm_add_ps(_mm_unpacklo_ps(s0, s1), _mm_unpackhi_ps(s0, s1));
  const __m128 low23 = _mm_add_ps(_mm_unpacklo_ps(s2, s3), _mm_unpackhi_ps(s2, s3));
  _mm_storeu_ps(out, _mm_add_ps(_mm_movelh_ps(low01, low23), _mm_movehl_ps(low23, low01)));
#else
  for (int i = 0; i < kLanes; ++i) out[i] = SumOfLanes(sums[i]);
#endif
}

}  // namespace

RateConverter::RateConverter(double input_rate_hz, double output_rate_hz) {
  const double down_ratio = std::max(1.0, input_rate_hz / output_rate_hz);
  taps_ = kLanes * static_cast<int>(std::ceil(kTapsConvertingUp * down_ratio / kLanes - kRatioSlack));
  const double ratio = input_rate_hz / output_rate_hz;
  step_ = static_cast<uint64_t>(std::llround(ratio * std::ldexp(1.0, kFractionBits)));
  for (uint64_t denominator = 1; denominator <= kMaxExactPhases; ++denominator) {
    const double numerator = ratio * static_cast<double>(denominator);
    if (std::abs(numerator - std::round(numerator)) < 1e-9 * numerator) {
      exact_phases_ = denominator;
      step_numerator_ = static_cast<uint64_t>(std::llround(numerator));
      break;
    }
  }
  const double cutoff = kCutoffShareOfLowerRate * std::min(input_rate_hz, output_rate_hz) / input_rate_hz;
  if (exact_phases_ > 0) {
    BuildTable(static_cast<int>(exact_phases_), false, cutoff);
  } else {
    BuildTable(1 << kPhaseBits, true, cutoff);
  }
  const int centre = taps_ / 2 - 1;  // the tap of the input sample at or just before the output's time
  pending_.assign(static_cast<size_t>(centre), 0.0f);
  next_time_ = static_cast<uint64_t>(centre) << kFractionBits;
}

void RateConverter::BuildTable(int phases, bool interpolated, double cutoff) {
  const int centre = taps_ / 2 - 1;
  const double half_span = taps_ / 2.0;
  // Phase p is an output p/phases of an input sample after the centre tap's sample. Interpolated, one
  // more phase than there are closes the interpolation of the last one.
  const int rows = interpolated ? phases + 1 : phases;
  std::vector<double> coefficients(static_cast<size_t>(rows * taps_));
  for (int phase = 0; phase < rows; ++phase) {
    double* row = coefficients.data() + static_cast<ptrdiff_t>(phase) * taps_;
    double sum = 0.0;
    for (int tap = 0; tap < taps_; ++tap) {
      const double distance = (tap - centre) - static_cast<double>(phase) / phases;
      const double sinc = distance == 0.0 ? 2.0 * cutoff
                                          : std::sin(2.0 * std::numbers::pi * cutoff * distance) /
                                                (std::numbers::pi * distance);
      const double r = distance / half_span;
      const double window = std::abs(r) >= 1.0 ? 0.0 : BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r));
      row[tap] = sinc * window;
      sum += row[tap];
    }
    for (int tap = 0; tap < taps_; ++tap) row[tap] /= sum;  // every phase passes a constant unchanged
  }
  // Interpolated rows hold the taps, then their differences to the next row's.
  const int stride = interpolated ? 2 * taps_ : taps_;
  table_.resize(static_cast<size_t>(phases * stride));
  for (int phase = 0; phase < phases; ++phase) {
    const double* row = coefficients.data() + static_cast<ptrdiff_t>(phase) * taps_;
    float* out = table_.data() + static_cast<ptrdiff_t>(phase) * stride;
    for (int tap = 0; tap < taps_; ++tap) {
      out[tap] = static_cast<float>(row[tap]);
      if (interpolated) out[taps_ + tap] = static_cast<float>(row[taps_ + tap] - row[tap]);
    }
  }
}

void RateConverter::Convert(std::span<const float> input, std::vector<float>& output) {
  if (finished_) return;
  pending_.insert(pending_.end(), input.begin(), input.end());
  Produce(output, UINT64_MAX);
}

void RateConverter::Finish(std::vector<float>& output) {
  if (finished_) return;
  finished_ = true;
  const uint64_t input_end = static_cast<uint64_t>(pending_.size()) << kFractionBits;
  pending_.resize(pending_.size() + static_cast<size_t>(taps_), 0.0f);
  Produce(output, input_end);
}

void RateConverter::Produce(std::vector<float>& output, uint64_t end_time) {
  const int centre = taps_ / 2 - 1;
  const auto size = static_cast<uint64_t>(pending_.size());
  // Outputs whose last tap is in: time < (size - taps/2) + 1.
  const uint64_t complete_end = size >= static_cast<uint64_t>(taps_ / 2)
                                    ? (size - static_cast<uint64_t>(taps_ / 2)) << kFractionBits
                                    : 0;
  const uint64_t end = std::min(end_time, complete_end);
  const uint64_t count = OutputsBefore(end);
  if (count > 0) {
    const size_t first = output.size();
    output.resize(first + static_cast<size_t>(count));
    float* out = output.data() + first;
    const float* const input = pending_.data();
    const float* const table = table_.data();
    const int taps = taps_;
    if (exact_phases_ > 0) {
      const uint64_t phases = exact_phases_;
      const uint64_t whole_step = step_numerator_ / phases;
      const uint64_t residue_step = step_numerator_ % phases;
      uint64_t index = next_time_ >> kFractionBits;
      uint64_t residue = next_residue_;
      // One output's filter, moving on to the next output: its lanes' sums, added up by the caller.
      auto filter_and_step = [&] {
        const float* x = input + index - static_cast<uint64_t>(centre);
        const float* row = table + static_cast<size_t>(residue) * static_cast<size_t>(taps);
        Float4 sum = {};
        for (int tap = 0; tap < taps; tap += kLanes) sum += Load4(x + tap) * Load4(row + tap);
        index += whole_step;
        residue += residue_step;
        if (residue >= phases) {
          residue -= phases;
          ++index;
        }
        return sum;
      };
      uint64_t j = 0;
      for (; j + kLanes <= count; j += kLanes) {
        Float4 sums[kLanes];
        for (Float4& sum : sums) sum = filter_and_step();
        StoreLaneSums(sums, out + j);
      }
      for (; j < count; ++j) out[j] = SumOfLanes(filter_and_step());
      next_time_ = index << kFractionBits;
      next_residue_ = residue;
    } else {
      constexpr uint32_t kWithinPhaseMask = (uint32_t{1} << (kFractionBits - kPhaseBits)) - 1;
      const float within_scale = std::ldexp(1.0f, -(kFractionBits - kPhaseBits));
      uint64_t time = next_time_;
      // One output's filter: its lanes' sums, added up by the caller.
      auto filter = [&](uint64_t at) {
        const auto fraction = static_cast<uint32_t>(at);
        const float* x = input + (at >> kFractionBits) - static_cast<uint64_t>(centre);
        const float* row = table + static_cast<size_t>(fraction >> (kFractionBits - kPhaseBits)) * 2 * taps;
        const float within = static_cast<float>(fraction & kWithinPhaseMask) * within_scale;
        Float4 sum = {};
        for (int tap = 0; tap < taps; tap += kLanes) {
          sum += Load4(x + tap) * (Load4(row + tap) + within * Load4(row + taps + tap));
        }
        return sum;
      };
      uint64_t j = 0;
      for (; j + kLanes <= count; j += kLanes, time += kLanes * step_) {
        const Float4 sums[kLanes] = {filter(time), filter(time + step_), filter(time + 2 * step_),
                                     filter(time + 3 * step_)};
        StoreLaneSums(sums, out + j);
      }
      for (; j < count; ++j, time += step_) out[j] = SumOfLanes(filter(time));
      next_time_ = time;
    }
  }
  // Let go of the input no later output needs.
  const uint64_t needed_from = (next_time_ >> kFractionBits) - static_cast<uint64_t>(centre);
  const auto drop = static_cast<size_t>(std::min<uint64_t>(needed_from, size));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(drop));
  next_time_ -= static_cast<uint64_t>(drop) << kFractionBits;
}

uint64_t RateConverter::OutputsBefore(uint64_t end_time) const {
  if (next_time_ >= end_time) return 0;
  if (exact_phases_ == 0) return (end_time - next_time_ + step_ - 1) / step_;
  // Outputs j at index + (residue + j numerator) / phases, for as long as that is below the end
  // (a whole index: `end_time` has no fraction here).
  const uint64_t room = ((end_time - next_time_) >> kFractionBits) * exact_phases_ - next_residue_;
  return (room + step_numerator_ - 1) / step_numerator_;
}

}  // namespace talven::platform
