#pragma once
#include <fftw3.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "station/analysis_plan.h"

namespace talven::station {

// Power spectra of overlapping Hann windows of the analysis-rate stream, each centred on a point of a
// fixed grid: `windows_per_column` evenly spaced centres in every column, columns counted from the
// start of each period. The stream is placed in UTC by the time of its first sample; a new stretch
// (after a gap) starts with Restart. The transform is FFTW's real one, planned once.
class WindowedSpectrum {
 public:
  // Power of each bin of the span, 1.0 for a full-scale sine in the bin's centre.
  using Sink = std::function<void(int64_t centre_utc_us, std::span<const float> power)>;

  WindowedSpectrum(const AnalysisPlan& plan, int64_t period_us);
  ~WindowedSpectrum();
  WindowedSpectrum(const WindowedSpectrum&) = delete;
  WindowedSpectrum& operator=(const WindowedSpectrum&) = delete;

  // The next sample pushed is the first of a new stretch, taken at `first_sample_utc_us`.
  void Restart(double first_sample_utc_us);
  // Takes the next samples of the stretch; hands each window they complete to `sink`.
  void Push(std::span<const float> samples, const Sink& sink);

  // The first grid centre at or after `time_us`.
  int64_t CentreAtOrAfter(double time_us) const;

 private:
  void Transform(int64_t first_sample, const Sink& sink, int64_t centre_us);

  AnalysisPlan plan_;
  int64_t period_us_;
  double hop_us_;
  std::vector<float> window_;
  float power_scale_ = 1.0F;
  float* input_ = nullptr;
  fftwf_complex* output_ = nullptr;
  fftwf_plan fft_ = nullptr;
  std::vector<float> power_;
  // The stretch: its first sample's time, and the samples from buffer_first_ on.
  double origin_us_ = 0.0;
  std::vector<float> buffer_;
  int64_t buffer_first_ = 0;
  int64_t next_centre_us_ = 0;
};

}  // namespace talven::station
