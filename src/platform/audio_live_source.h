#pragma once
#include <cstdint>
#include <functional>

#include "platform/audio_capture_queue.h"
#include "platform/audio_source.h"
#include "platform/sample_clock.h"

namespace talven::platform {

// Input from a real capture device whose thread pushes buffers into Queue(). The stream follows the
// device's own clock through a SampleClock, held back by a safety delay (the longest buffer seen plus
// a margin) so that a due sample has normally been delivered. A sample that is due but missing is
// silence (an underrun); samples the reader never took before they were overwritten are lost (an
// overrun). When the device stalls or jumps, the stream re-aligns and goes on: it never stops.
class LiveAudioSource : public AudioSource {
 public:
  static constexpr int64_t kSafetyMarginUs = 20'000;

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

 protected:
  // Hooks for the device: start and pause its delivery.
  virtual void ResumeDevice() {}
  virtual void PauseDevice() {}

 private:
  void TakeStamps();
  double SafetyUs() const;

  std::function<int64_t()> device_clock_us_;
  AudioCaptureQueue queue_;
  SampleClock clock_;
  AudioSourceStats stats_;
  bool running_ = false;
  bool aligned_ = false;
  int seen_resyncs_ = 0;
  int64_t longest_block_ = 0;
  int64_t last_stamp_end_ = 0;
  int64_t device_offset_ = 0;  // device position of stream position 0
  int64_t last_due_ = 0;
  int64_t time_offset_us_ = 0;  // time base minus device clock, as of the last DuePosition
};

}  // namespace talven::platform
