#include "station/analysis_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace talven::station {

namespace {

// The rate converter keeps the waveform clean to about a fifth of its output rate (it was built for
// 1550 Hz at the card's 8.2 kHz), so the analysis runs at no less than this many times the span's top.
constexpr double kRateOverTopHz = 5.3;

std::string Hertz(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%g Hz", hz);
  return text;
}

bool IsSmooth(int value) {
  for (const int factor : {2, 3, 5, 7}) {
    while (value % factor == 0) value /= factor;
  }
  return value == 1;
}

}  // namespace

int SmoothSizeAtLeast(int at_least) {
  int size = std::max(at_least, 1);
  while (!IsSmooth(size)) ++size;
  return size;
}

PlanResult MakeAnalysisPlan(const AnalysisRequest& request, double input_rate_hz) {
  const auto refuse = [](std::string line) { return PlanResult{std::nullopt, std::move(line)}; };
  const double nyquist_hz = input_rate_hz / 2.0;
  if (!(request.span_low_hz >= 0.0) || !(request.span_high_hz > request.span_low_hz))
    return refuse("--span takes LOW-HIGH in hertz with LOW below HIGH");
  if (request.span_high_hz >= nyquist_hz)
    return refuse("--span " + Hertz(request.span_low_hz) + " to " + Hertz(request.span_high_hz) +
                  " reaches beyond the input's band (0 to " + Hertz(nyquist_hz) + ")");
  if (!(request.column_seconds >= AnalysisPlan::kShortestColumnSeconds) || request.column_seconds > 3600.0)
    return refuse("--column takes seconds from 0.1 to 3600");
  if (!(request.resolution_hz > 0.0)) return refuse("--resolution takes a bin width in hertz above 0");

  AnalysisPlan plan;
  plan.input_rate_hz = input_rate_hz;
  const double wanted_rate_hz = std::min(input_rate_hz, kRateOverTopHz * request.span_high_hz);
  const double wanted_size = std::round(wanted_rate_hz / request.resolution_hz);
  if (wanted_size > AnalysisPlan::kLargestFftSize)
    return refuse("--resolution " + Hertz(request.resolution_hz) + " is finer than a " +
                  std::to_string(AnalysisPlan::kLargestFftSize) + "-point transform allows at " +
                  Hertz(wanted_rate_hz) + " (at least " +
                  Hertz(wanted_rate_hz / AnalysisPlan::kLargestFftSize) + ")");
  if (wanted_size < 8) return refuse("--resolution " + Hertz(request.resolution_hz) + " is too coarse");
  plan.fft_size = SmoothSizeAtLeast(static_cast<int>(wanted_size));
  if (plan.fft_size > AnalysisPlan::kLargestFftSize) plan.fft_size = static_cast<int>(wanted_size);
  // The rate follows the size, so the bin is the width asked for; never above the input's own rate.
  plan.analysis_rate_hz = std::min(input_rate_hz, plan.fft_size * request.resolution_hz);
  plan.bin_hz = plan.analysis_rate_hz / plan.fft_size;
  plan.first_bin = static_cast<int>(std::floor(request.span_low_hz / plan.bin_hz));
  const int last_bin = static_cast<int>(std::ceil(request.span_high_hz / plan.bin_hz));
  plan.bin_count = std::min(last_bin, plan.fft_size / 2) - plan.first_bin + 1;
  plan.column_seconds = request.column_seconds;
  // Windows overlap by at least half, so no stretch of the input weighs less than another; each column
  // takes the same number of them.
  plan.windows_per_column =
      std::max(1, static_cast<int>(std::ceil(plan.column_seconds / (plan.WindowSeconds() / 2.0) - 1e-9)));
  return {plan, {}};
}

}  // namespace talven::station
