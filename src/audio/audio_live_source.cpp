#include "audio/audio_live_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>

namespace talven::platform {

int64_t LiveAudioSource::SteadyClockMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

LiveAudioSource::LiveAudioSource(std::function<int64_t()> device_clock_us, double device_rate_hz,
                                 size_t queue_capacity)
    : device_clock_us_(std::move(device_clock_us)),
      queue_(queue_capacity),
      clock_(device_rate_hz),
      write_notice_([](std::string_view line) { std::cerr << "talven: " << line << '\n'; }) {}

void LiveAudioSource::Start(double /*rate_hz*/, int64_t now_us) {
  // The device runs at its own rate; the card's nominal one only names what was asked for.
  running_ = true;
  aligned_ = false;
  last_due_ = 0;
  if (!lost_) ResumeDevice();
  WaitForFirstBuffer();
  time_offset_us_ = now_us - device_clock_us_();
  next_device_check_us_ = device_clock_us_() + kDeviceCheckIntervalUs;
}

void LiveAudioSource::WaitForFirstBuffer() {
  // A sound server may take seconds to send its first buffer; a card that does not run by then would
  // be taken for a broken one.
  if (lost_ || queue_.DeliveredCount() > 0) return;
  const int64_t start_us = device_clock_us_();
  while (queue_.DeliveredCount() == 0) {
    if (device_clock_us_() - start_us >= kFirstBufferTimeoutUs) {
      write_notice_("the capture device has sent no sound within " +
                    std::to_string(kFirstBufferTimeoutUs / 1'000'000) + " s of being started");
      return;
    }
    if (!WaitForDevice(kFirstBufferPollUs)) return;
  }
}

void LiveAudioSource::WatchDevice(int64_t device_now_us) {
  if (device_now_us < next_device_check_us_) return;
  if (!lost_) {
    next_device_check_us_ = device_now_us + kDeviceCheckIntervalUs;
    if (!DeviceLost()) return;
    lost_ = true;
    CloseDevice();
    write_notice_("sound input lost; going on with silence and opening it again every " +
                  std::to_string(kReopenIntervalUs / 1'000'000) + " s");
    next_device_check_us_ = device_now_us + kReopenIntervalUs;
    return;
  }
  next_device_check_us_ = device_now_us + kReopenIntervalUs;
  ++reopen_attempts_;
  std::string why;
  if (!ReopenDevice(why)) return;
  lost_ = false;
  if (running_) ResumeDevice();
  write_notice_("sound input back");
  next_device_check_us_ = device_now_us + kDeviceCheckIntervalUs;
}

void LiveAudioSource::Stop() {
  running_ = false;
  if (!lost_) PauseDevice();
}

void LiveAudioSource::TakeStamps() {
  AudioCaptureQueue::Stamp stamp{};
  while (queue_.PopStamp(stamp)) {
    if (stamp.length > 0) last_block_ = stamp.length;
    last_stamp_end_ = stamp.end_position;
    clock_.Feed(stamp.arrival_us, stamp.end_position);
  }
}

double LiveAudioSource::MarginUs() const {
  // The margin only smooths the count over late arrivals: delivery, not the margin, keeps a due
  // sample real, so it can be small.
  return std::clamp(kMarginPerJitter * clock_.JitterUs(), kMinMarginUs, kMaxMarginUs);
}

int64_t LiveAudioSource::DeviceDueAt(double device_time_us) const {
  const auto predicted = static_cast<int64_t>(std::floor(clock_.PositionAt(device_time_us - MarginUs())));
  const auto given_up =
      static_cast<int64_t>(std::floor(clock_.PositionAt(device_time_us - static_cast<double>(kStallUs))));
  return std::min(predicted, std::max(queue_.DeliveredCount(), given_up));
}

void LiveAudioSource::Align(int64_t device_due) {
  // Carry on from the current stream position, moved forward to a buffer boundary so that stream
  // positions that are multiples of the buffer length are the last samples of buffers.
  int64_t offset = std::max<int64_t>(device_due, 0) - last_due_;
  if (last_block_ > 0) {
    const int64_t phase = ((last_stamp_end_ - offset) % last_block_ + last_block_) % last_block_;
    offset += phase;
  }
  device_offset_ = offset;
  seen_resyncs_ = clock_.ResyncCount();
  aligned_ = true;
}

int64_t LiveAudioSource::DuePosition(int64_t now_us) {
  if (!running_) return last_due_;
  const int64_t device_now_us = device_clock_us_();
  time_offset_us_ = now_us - device_now_us;
  WatchDevice(device_now_us);
  TakeStamps();
  if (!clock_.Locked()) return last_due_;
  const int64_t device_due = DeviceDueAt(static_cast<double>(device_now_us));
  // At the start, or after the device stalled or jumped.
  if (!aligned_ || clock_.ResyncCount() != seen_resyncs_) Align(device_due);
  last_due_ = std::max(last_due_, device_due - device_offset_);
  return last_due_;
}

std::optional<int64_t> LiveAudioSource::DueTimeMicros(int64_t position) {
  if (!running_ || !clock_.Locked() || !aligned_) return std::nullopt;
  const auto device_position = static_cast<double>(position + device_offset_);
  double due_us = clock_.TimeOf(device_position) + MarginUs();
  const bool device_wakes = DeviceWanted(position + device_offset_);
  const int64_t delivered = queue_.DeliveredCount();
  if (position + device_offset_ > delivered && device_wakes) {
    // The device wakes the reader when the samples are in; until then only a stall ends the wait.
    due_us = std::max(due_us, clock_.TimeOf(device_position) + static_cast<double>(kStallUs));
  } else if (position + device_offset_ > delivered && last_block_ > 0) {
    // Not delivered yet: due when the buffer holding it is expected, or once it is given up.
    const int64_t blocks = (position + device_offset_ - delivered + last_block_ - 1) / last_block_;
    const double arrival_us = clock_.TimeOf(static_cast<double>(delivered + blocks * last_block_));
    due_us = std::min(std::max(due_us, arrival_us),
                      clock_.TimeOf(device_position) + static_cast<double>(kStallUs));
  }
  // An overdue buffer is looked for again shortly rather than at once, over and over.
  due_us = std::max(due_us, static_cast<double>(device_clock_us_() + kLateRetryUs));
  return static_cast<int64_t>(std::ceil(due_us)) + 1 + time_offset_us_;
}

void LiveAudioSource::Read(int64_t position, std::span<uint8_t> out) {
  const AudioCaptureQueue::CopyResult result = queue_.Copy(position + device_offset_, out);
  const auto lost = static_cast<size_t>(std::min<int64_t>(result.lost, static_cast<int64_t>(out.size())));
  const auto missing =
      static_cast<size_t>(std::min<int64_t>(result.missing, static_cast<int64_t>(out.size())));
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lost), kSilence);
  std::fill(out.end() - static_cast<std::ptrdiff_t>(missing), out.end(), kSilence);
  stats_.overrun_samples += result.lost;
  stats_.underrun_samples += result.missing;
}

}  // namespace talven::platform
