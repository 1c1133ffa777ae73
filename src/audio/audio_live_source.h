#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "audio/audio_capture_queue.h"
#include "audio/audio_source.h"
#include "audio/sample_clock.h"

namespace talven::platform {

// Input from a real capture device whose thread pushes buffers into Queue(). The stream follows the
// device's own clock through a SampleClock, so the position moves smoothly between the buffers'
// arrivals, but it never passes what the device has actually delivered: a sample becomes due when the
// model says so (held back by a small margin from the arrivals' jitter) or when its buffer arrives,
// whichever is later. Nothing is ever made up while the device keeps delivering, and a sample is due
// as soon as its buffer is in. Stream sample 0 is the first sample of a device buffer, so with buffers
// of a power-of-two length, every power-of-two run of the stream (a half of the program's ring) ends
// with the last sample of a buffer and is due the moment that buffer arrives.
// A device that stops delivering for longer than kStallUs is filled with silence (an underrun);
// samples the reader never took before they were overwritten are lost (an overrun). When the device
// stalls or jumps, the stream re-aligns and goes on: it never stops.
// The device may take a while to deliver its first buffer (a sound server that is slow to start):
// Start waits for it, up to kFirstBufferTimeoutUs, so the card runs before the program checks it.
// A device that goes away (the sound server stopped, the device unplugged) is closed and opened again
// every kReopenIntervalUs until it is back; meanwhile the stream runs on as silence. Both events are
// told in one line each through the notice writer (standard error by default).
class LiveAudioSource : public AudioSource {
 public:
  static constexpr double kMinMarginUs = 1'000.0;
  static constexpr double kMaxMarginUs = 20'000.0;
  static constexpr double kMarginPerJitter = 2.0;  // margin as a multiple of the arrivals' jitter
  static constexpr int64_t kStallUs = 150'000;     // a buffer this late is given up as silence
  static constexpr int64_t kLateRetryUs = 1'000;   // a buffer overdue is looked for again this soon
  static constexpr int64_t kFirstBufferTimeoutUs = 10'000'000;
  static constexpr int64_t kFirstBufferPollUs = 1'000;
  static constexpr int64_t kDeviceCheckIntervalUs = 250'000;  // how often a lost device is looked for
  static constexpr int64_t kReopenIntervalUs = 2'000'000;     // how often a lost device is reopened

  using NoticeWriter = std::function<void(std::string_view)>;

  // What a real device is opened at: the card's 8196.7 Hz, as near as a device rate goes.
  static constexpr int kDeviceRateHz = 8197;
  // The steady clock in microseconds: what real devices stamp their buffers with.
  static int64_t SteadyClockMicros();

  // device_clock_us reads the clock the device thread stamps its buffers with.
  LiveAudioSource(std::function<int64_t()> device_clock_us, double device_rate_hz,
                  size_t queue_capacity = AudioCaptureQueue::kDefaultCapacity);

  AudioCaptureQueue& Queue() { return queue_; }

  void Start(double rate_hz, int64_t now_us) override;
  void Stop() override;
  int64_t DuePosition(int64_t now_us) override;
  std::optional<int64_t> DueTimeMicros(int64_t position) override;
  void Read(int64_t position, std::span<uint8_t> out) override;
  AudioSourceStats Stats() const override { return stats_; }

  void SetNoticeWriter(NoticeWriter write_notice) { write_notice_ = std::move(write_notice); }
  bool DeviceIsLost() const { return lost_; }
  int ReopenAttempts() const { return reopen_attempts_; }

 protected:
  // Hooks for the device: start and pause its delivery.
  virtual void ResumeDevice() {}
  virtual void PauseDevice() {}
  // Waits about `micros` on the device clock for the device to deliver; false when this source
  // cannot wait (it then starts without its first buffer).
  virtual bool WaitForDevice(int64_t /*micros*/) { return false; }
  // Whether the device has gone away; asked every kDeviceCheckIntervalUs while the source runs.
  virtual bool DeviceLost() { return false; }
  // Lets go of a lost device.
  virtual void CloseDevice() {}
  // Opens the device again (paused); false, with the reason in `why`, while it is still not there.
  virtual bool ReopenDevice(std::string& /*why*/) { return false; }
  // The reader waits for the device to have delivered `count` samples (device numbering). A device
  // that returns true wakes the reader's host itself once they are in, so the reader sleeps until
  // then instead of looking again every kLateRetryUs; it may also read the device no sooner than
  // needed for that. Called before the reader looks at what is delivered, so no delivery is missed.
  virtual bool DeviceWanted(int64_t /*count*/) { return false; }

 private:
  void TakeStamps();
  void WaitForFirstBuffer();
  void WatchDevice(int64_t device_now_us);
  double MarginUs() const;
  // Device position due at a device time: the model's, never past the delivered samples unless the
  // device has stalled.
  int64_t DeviceDueAt(double device_time_us) const;
  void Align(int64_t device_due);

  std::function<int64_t()> device_clock_us_;
  AudioCaptureQueue queue_;
  SampleClock clock_;
  AudioSourceStats stats_;
  bool running_ = false;
  bool aligned_ = false;
  int seen_resyncs_ = 0;
  int64_t last_block_ = 0;  // length of the latest buffer: the unit the stream is aligned to
  int64_t last_stamp_end_ = 0;
  int64_t device_offset_ = 0;  // device position of stream position 0
  int64_t last_due_ = 0;
  int64_t time_offset_us_ = 0;  // time base minus device clock, as of the last DuePosition
  NoticeWriter write_notice_;
  bool lost_ = false;
  int64_t next_device_check_us_ = 0;
  int reopen_attempts_ = 0;
};

}  // namespace talven::platform
