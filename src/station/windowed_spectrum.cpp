#include "station/windowed_spectrum.h"

#include <cmath>
#include <numbers>

namespace talven::station {

WindowedSpectrum::WindowedSpectrum(const AnalysisPlan& plan, int64_t period_us)
    : plan_(plan),
      period_us_(period_us),
      hop_us_(plan.HopSeconds() * 1e6),
      window_(static_cast<size_t>(plan.fft_size)),
      power_(static_cast<size_t>(plan.bin_count)) {
  const int size = plan_.fft_size;
  double sum = 0.0;
  for (int i = 0; i < size; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / size);
    window_[static_cast<size_t>(i)] = static_cast<float>(w);
    sum += w;
  }
  // A sine of amplitude A in a bin's centre gives |X| = A * sum / 2.
  power_scale_ = static_cast<float>(4.0 / (sum * sum));
  input_ = fftwf_alloc_real(static_cast<size_t>(size));
  output_ = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
  // Estimated, not measured: measuring a large transform of an awkward size takes seconds at every
  // start, for a plan used once a second.
  fft_ = fftwf_plan_dft_r2c_1d(size, input_, output_, FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  Restart(0.0);
}

WindowedSpectrum::~WindowedSpectrum() {
  fftwf_destroy_plan(fft_);
  fftwf_free(input_);
  fftwf_free(output_);
}

int64_t WindowedSpectrum::CentreAtOrAfter(double time_us) const {
  const auto period_start =
      static_cast<int64_t>(std::floor(time_us / static_cast<double>(period_us_))) * period_us_;
  const double index = std::ceil((time_us - static_cast<double>(period_start)) / hop_us_ - 0.5 - 1e-9);
  const auto centre =
      period_start + static_cast<int64_t>(std::llround((std::max(index, 0.0) + 0.5) * hop_us_));
  // The period's last column may be cut short: a centre past its end belongs to the next period.
  if (centre >= period_start + period_us_)
    return period_start + period_us_ + static_cast<int64_t>(std::llround(0.5 * hop_us_));
  return centre;
}

void WindowedSpectrum::Restart(double first_sample_utc_us) {
  origin_us_ = first_sample_utc_us;
  buffer_.clear();
  buffer_first_ = 0;
  // The first window must lie wholly in the stretch.
  next_centre_us_ = CentreAtOrAfter(origin_us_ + plan_.WindowSeconds() * 1e6 / 2.0);
}

void WindowedSpectrum::Push(std::span<const float> samples, const Sink& sink) {
  buffer_.insert(buffer_.end(), samples.begin(), samples.end());
  const double samples_per_us = plan_.analysis_rate_hz / 1e6;
  const int64_t size = plan_.fft_size;
  for (;;) {
    const double centre_sample = (static_cast<double>(next_centre_us_) - origin_us_) * samples_per_us;
    const int64_t first = std::llround(centre_sample - static_cast<double>(size) / 2.0);
    if (first + size > buffer_first_ + static_cast<int64_t>(buffer_.size())) break;
    Transform(first, sink, next_centre_us_);
    next_centre_us_ = CentreAtOrAfter(static_cast<double>(next_centre_us_) + 1.0);
  }
  // Keep what the next window needs.
  const double next_sample = (static_cast<double>(next_centre_us_) - origin_us_) * samples_per_us;
  const int64_t keep_from =
      std::max<int64_t>(buffer_first_, std::llround(next_sample - static_cast<double>(size) / 2.0));
  const auto drop =
      static_cast<size_t>(std::min<int64_t>(keep_from - buffer_first_, static_cast<int64_t>(buffer_.size())));
  // Moved down only once half the buffer is spent, so a live input's small packets do not move the
  // window's worth of samples every time.
  if (drop > 0 && drop >= buffer_.size() / 2) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop));
    buffer_first_ += static_cast<int64_t>(drop);
  }
}

void WindowedSpectrum::Transform(int64_t first_sample, const Sink& sink, int64_t centre_us) {
  const size_t size = window_.size();
  const int64_t offset = first_sample - buffer_first_;
  for (size_t i = 0; i < size; ++i) {
    const int64_t at = offset + static_cast<int64_t>(i);
    // A window reaching before the buffer (a rounding at the stretch's start) takes silence there.
    const float sample = at >= 0 ? buffer_[static_cast<size_t>(at)] : 0.0F;
    input_[i] = sample * window_[i];
  }
  fftwf_execute(fft_);
  for (int row = 0; row < plan_.bin_count; ++row) {
    const fftwf_complex& bin = output_[plan_.first_bin + row];
    power_[static_cast<size_t>(row)] = (bin[0] * bin[0] + bin[1] * bin[1]) * power_scale_;
  }
  sink(centre_us, power_);
}

}  // namespace talven::station
