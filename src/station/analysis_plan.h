#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace talven::station {

// What the analysis is asked for: the audio span shown, the width of a bin and the time a pixel
// column stands for.
struct AnalysisRequest {
  double span_low_hz = 1000.0;
  double span_high_hz = 1300.0;
  double resolution_hz = 0.37;
  double column_seconds = 1.0;
};

// How the analysis runs, derived from the request and the input's rate. The analysis rate is chosen
// so that the transform's size (the rate over the bin width) has only the factors 2, 3, 5 and 7, which
// FFTW transforms fastest, and is no higher than the span needs: a higher input is converted down.
struct AnalysisPlan {
  static constexpr int kLargestFftSize = 1 << 20;
  static constexpr double kShortestColumnSeconds = 0.1;

  double input_rate_hz = 0.0;
  double analysis_rate_hz = 0.0;  // equal to the input rate when no conversion pays
  int fft_size = 0;
  double bin_hz = 0.0;  // analysis rate / fft size: the resolution asked for, within a hair
  int first_bin = 0;    // the lowest bin of the span
  int bin_count = 0;    // bins of the span: the picture's rows
  double column_seconds = 1.0;
  int windows_per_column = 1;  // window centres in each column, spaced evenly

  double WindowSeconds() const { return fft_size / analysis_rate_hz; }
  double HopSeconds() const { return column_seconds / windows_per_column; }
  // The audio frequency at the centre of a row (0: the bottom row).
  double RowHz(int row) const { return (first_bin + row) * bin_hz; }
};

// The plan, or the line refusing the request: a span upside down or outside the input's band, a bin
// finer than a 1 048 576-point transform allows, a column under 0.1 s.
struct PlanResult {
  std::optional<AnalysisPlan> plan;
  std::string refusal;
};
PlanResult MakeAnalysisPlan(const AnalysisRequest& request, double input_rate_hz);

// The smallest number at or above `at_least` with no prime factor above 7.
int SmoothSizeAtLeast(int at_least);

}  // namespace talven::station
