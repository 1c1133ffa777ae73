/*
 * Maps positions on a capture device's clock to a stream that starts at 0 and never runs
 * backwards. DuePosition drains the queue's stamps into the clock model, then sets the offset
 * between device and stream positions. DueTimeMicros and Read both use that offset, so DuePosition
 * must have aligned the stream before their results mean anything.
 */
#include "platform/audio_live_source.h"

#include <algorithm>
#include <cmath>

namespace talven::platform {

LiveAudioSource::LiveAudioSource(std::function<int64_t()> device_clock_us, double device_rate_hz,
                                 size_t queue_capacity)
    : device_clock_us_(std::move(device_clock_us)), queue_(queue_capacity), clock_(device_rate_hz) {}

void LiveAudioSource::Start(double /*rate_hz*/, int64_t now_us) {
  // The device runs at its own rate; the card's nominal one only names what was asked for.
  running_ = true;
  aligned_ = false;
  last_due_ = 0;
  time_offset_us_ = now_us - device_clock_us_();
  ResumeDevice();
}

void LiveAudioSource::Stop() {
  running_ = false;
  PauseDevice();
}

void LiveAudioSource::TakeStamps() {
  AudioCaptureQueue::Stamp stamp{};
  while (queue_.PopStamp(stamp)) {
    // Only ever grows, even across Start, so one long block lengthens the delay for good.
    longest_block_ = std::max(longest_block_, stamp.end_position - last_stamp_end_);
    last_stamp_end_ = stamp.end_position;
    clock_.Feed(stamp.arrival_us, stamp.end_position);
  }
}

double LiveAudioSource::SafetyUs() const {
  // Blocks of 1024 samples at 8000 Hz give 128000 + 20000 = 148000 us.
  return static_cast<double>(longest_block_) * 1e6 / clock_.RateHz() + static_cast<double>(kSafetyMarginUs);
}

int64_t LiveAudioSource::DuePosition(int64_t now_us) {
  if (!running_) return last_due_;
  const int64_t device_now_us = device_clock_us_();
  time_offset_us_ = now_us - device_now_us;
  TakeStamps();
  if (!clock_.Locked()) return last_due_;
  const auto device_due =
      static_cast<int64_t>(std::floor(clock_.PositionAt(static_cast<double>(device_now_us) - SafetyUs())));
  // With last_due_ 4000 and device_due 10000 the offset becomes 6000, so a later device_due of
  // 10100 yields 4100. A negative device_due counts as 0, which keeps the stream from starting
  // before the device's first sample.
  if (!aligned_ || clock_.ResyncCount() != seen_resyncs_) {
    // Start, or the device stalled or jumped: carry on from the current stream position.
    device_offset_ = std::max<int64_t>(device_due, 0) - last_due_;
    seen_resyncs_ = clock_.ResyncCount();
    aligned_ = true;
  }
  // A longer safety delay can pull device_due back; the maximum then holds the position still.
  last_due_ = std::max(last_due_, device_due - device_offset_);
  return last_due_;
}

std::optional<int64_t> LiveAudioSource::DueTimeMicros(int64_t position) {
  if (!running_ || !clock_.Locked() || !aligned_) return std::nullopt;
  const double device_time_us = clock_.TimeOf(static_cast<double>(position + device_offset_)) + SafetyUs();
  // Rounded up plus one, so truncation cannot name a time just before the sample is due.
  return static_cast<int64_t>(std::ceil(device_time_us)) + 1 + time_offset_us_;
}

void LiveAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  const AudioCaptureQueue::CopyResult result = queue_.Copy(position + device_offset_, out);
  const auto lost = static_cast<size_t>(std::min<int64_t>(result.lost, static_cast<int64_t>(out.size())));
  const auto missing =
      static_cast<size_t>(std::min<int64_t>(result.missing, static_cast<int64_t>(out.size())));
  // Lost samples are the oldest, hence the front; missing ones are the newest, hence the end.
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lost), kSilence);
  std::fill(out.end() - static_cast<std::ptrdiff_t>(missing), out.end(), kSilence);
  stats_.overrun_samples += result.lost;
  stats_.underrun_samples += result.missing;
}

}  // namespace talven::platform
