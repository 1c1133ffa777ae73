#include "audio/audio_source.h"

#include <cmath>

namespace talven::platform {

namespace {
constexpr double kMicrosPerSecond = 1e6;
}

int64_t TimedAudioSource::DuePosition(int64_t now_us) {
  if (!running_ || now_us <= start_us_) return 0;
  return static_cast<int64_t>(
      std::floor(static_cast<double>(now_us - start_us_) * rate_hz_ / kMicrosPerSecond));
}

std::optional<int64_t> TimedAudioSource::DueTimeMicros(int64_t position) {
  if (!running_ || rate_hz_ <= 0.0) return std::nullopt;
  // One microsecond more, so the floor in DuePosition never lands a sample short.
  return start_us_ + 1 +
         static_cast<int64_t>(std::ceil(static_cast<double>(position) * kMicrosPerSecond / rate_hz_));
}

}  // namespace talven::platform
