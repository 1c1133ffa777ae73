/*
 * Compares each block's time with the end of the one before and, on a jump, drains the rate
 * converter and restarts the spectrum before the new block goes in.
 */
#include "station/sample_timeline.h"

#include <cmath>

namespace talven::station {

SampleTimeline::SampleTimeline(const AnalysisPlan& plan, int64_t period_us)
    : plan_(plan), spectrum_(plan, period_us) {}

void SampleTimeline::Restart(double first_sample_utc_us) {
  spectrum_.Restart(first_sample_utc_us);
  converter_.reset();
  if (plan_.analysis_rate_hz != plan_.input_rate_hz)
    converter_ = std::make_unique<platform::RateConverter>(plan_.input_rate_hz, plan_.analysis_rate_hz);
}

void SampleTimeline::Analyse(const WindowedSpectrum::Sink& sink) {
  spectrum_.Push(converted_, sink);
  converted_.clear();
}

void SampleTimeline::Feed(std::span<const float> samples, double first_sample_utc_us,
                          const WindowedSpectrum::Sink& sink) {
  if (!next_sample_us_ || std::abs(first_sample_utc_us - *next_sample_us_) > kJoinToleranceUs) {
    // Must come before Restart, which drops the converter along with the old stretch's last
    // samples.
    if (next_sample_us_) Break(sink);
    Restart(first_sample_utc_us);
  }
  // Reckoned from this block's own time and not added up from the first, so small differences
  // within the tolerance do not build up.
  next_sample_us_ = first_sample_utc_us + static_cast<double>(samples.size()) * 1e6 / plan_.input_rate_hz;
  if (converter_) {
    converter_->Convert(samples, converted_);
    Analyse(sink);
  } else {
    spectrum_.Push(samples, sink);
  }
}

void SampleTimeline::Break(const WindowedSpectrum::Sink& sink) {
  if (converter_) {
    converter_->Finish(converted_);
    Analyse(sink);
  }
  next_sample_us_.reset();
}

}  // namespace talven::station
