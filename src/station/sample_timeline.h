#pragma once
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "audio/rate_converter.h"
#include "station/analysis_plan.h"
#include "station/windowed_spectrum.h"

namespace talven::station {

// Places the input's samples in time and hands them, at the analysis rate, to the windowed spectrum.
// Every block comes with the UTC time of its first sample (the device's clock for a live input); a
// block that does not follow on from the one before starts a new stretch, so a gap stays a gap at
// its true time and never shifts what comes after it.
class SampleTimeline {
 public:
  // Blocks that start this much earlier or later than the last one's end are taken as following on:
  // below a sample at any rate the station reads.
  static constexpr double kJoinToleranceUs = 20.0;

  SampleTimeline(const AnalysisPlan& plan, int64_t period_us);

  void Feed(std::span<const float> samples, double first_sample_utc_us, const WindowedSpectrum::Sink& sink);
  // The input stopped: what the converter still holds is analysed, and the next block starts anew.
  void Break(const WindowedSpectrum::Sink& sink);

 private:
  void Restart(double first_sample_utc_us);
  void Analyse(const WindowedSpectrum::Sink& sink);

  AnalysisPlan plan_;
  WindowedSpectrum spectrum_;
  std::unique_ptr<platform::RateConverter> converter_;  // none when the input runs at the analysis rate
  std::optional<double> next_sample_us_;                // where the next block should start
  std::vector<float> converted_;
};

}  // namespace talven::station
