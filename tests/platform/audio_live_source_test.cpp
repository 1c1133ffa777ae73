// Live input through the emulated card: a simulated device thread delivers buffers of awkward sizes
// with jittery arrival times on stepped time.
#include "platform/audio_live_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture/dma_capture.h"
#include "support/capture_rig.h"

namespace talven::platform {
namespace {

using capture_testing::FakeHalfWaitServices;
using capture_testing::RigMachine;
using capture_testing::StreamByte;

constexpr double kDeviceRateHz = 8197.0;

// Plays the input device: each time the stepped clock moves, it pushes the buffers due by then. A
// sample's value follows from its position in the stream, which is what lets HalfPosition find a
// captured half again.
struct SimulatedDevice {
  void DeliverUntil(int64_t now_us) {
    while (!silent && next_arrival_us <= now_us) {
      const int size = sizes[block % sizes.size()];
      std::vector<uint8_t> samples(static_cast<size_t>(size));
      for (int i = 0; i < size; ++i) samples[static_cast<size_t>(i)] = StreamByte(delivered + i);
      delivered += size;
      // The jitter is repeatable: blocks 0, 1 and 2 get -4, +4 and +3 ms. It shifts the stamp but
      // not next_arrival_us, so the errors do not add up.
      const int64_t jitter_us = (block * 7919 % 9) * 1000 - 4000;  // -4..+4 ms
      source->Queue().Push(samples, next_arrival_us + jitter_us);
      ++block;
      // For example, 257 samples take 31352 us at 8197 Hz.
      next_arrival_us += static_cast<int64_t>(size * 1e6 / kDeviceRateHz);
    }
    // While silent, the next arrival moves along with the clock; otherwise the device would come
    // back with a burst of all the buffers it skipped. delivered stands still, so the stream
    // resumes where it stopped.
    if (silent) next_arrival_us = now_us;
  }
  LiveAudioSource* source = nullptr;
  std::vector<int> sizes{257, 509, 97, 1021, 333};
  int64_t next_arrival_us = 30'000;
  int64_t delivered = 0;
  int64_t block = 0;
  bool silent = false;
};

// rig is declared before card and capture because both are built on its parts. The object must
// stay where it was built, since the clock's callback holds this.
struct LiveCapture {
  explicit LiveCapture(size_t queue_capacity = AudioCaptureQueue::kDefaultCapacity) {
    auto& time = rig.host.Stepped();
    auto live = std::make_unique<LiveAudioSource>([&time] { return time.NowMicros(); }, kDeviceRateHz,
                                                  queue_capacity);
    // The next line moves the source into the card, so the device's raw pointer has to be taken
    // first.
    device.source = live.get();
    rig.machine.SoundCard().AttachSource(std::move(live));
    time.OnMove([this](int64_t now_us) { device.DeliverUntil(now_us); });
    card.DetectSoundCard();
    capture.StartCapture();
  }
  // The device position of the half just completed, or -1.
  int64_t HalfPosition(int64_t search_from, int64_t search_to) const {
    const uint8_t* half = capture.CaptureRing() + capture.ReadyHalfOffset();
    // Tries each start in [search_from, search_to); a range of one position asks whether the half
    // starts exactly there.
    for (int64_t first = search_from; first < search_to; ++first) {
      bool match = true;
      for (int i = 0; i < 4096 && match; ++i) match = half[i] == StreamByte(first + i);
      if (match) return first;
    }
    return -1;
  }

  RigMachine rig;
  SimulatedDevice device;
  FakeHalfWaitServices services;
  capture::SoundCard card{rig.machine.Ports(), rig.machine};
  capture::DmaCapture capture{rig.machine.Ports(), card, rig.machine, rig.machine.Memory(), services};
};

TEST(AudioLiveSourceTest, HalvesAreTheNextSamplesOfTheInputWhateverTheBufferSizes) {
  LiveCapture live;
  live.capture.WaitForHalf();
  const int64_t first = live.HalfPosition(0, 20'000);
  ASSERT_GE(first, 0);
  for (int frame = 1; frame < 30; ++frame) {
    live.capture.WaitForHalf();
    // A single lost or doubled sample would shift this half and fail the exact match.
    ASSERT_EQ(live.HalfPosition(first + frame * 4096, first + frame * 4096 + 1), first + frame * 4096)
        << frame;
  }
  const AudioSourceStats stats = live.rig.machine.SoundCard().Source()->Stats();
  EXPECT_EQ(stats.underrun_samples, 0);
  EXPECT_EQ(stats.overrun_samples, 0);
}

TEST(AudioLiveSourceTest, DeviceThatFallsSilentGivesSilenceAndTheCaptureGoesOn) {
  LiveCapture live;
  live.capture.WaitForHalf();
  live.device.silent = true;
  for (int frame = 0; frame < 4; ++frame) live.capture.WaitForHalf();
  live.device.silent = false;
  for (int frame = 0; frame < 4; ++frame) live.capture.WaitForHalf();
  EXPECT_GT(live.rig.machine.SoundCard().Source()->Stats().underrun_samples, 0);
  // Once the device is back, halves are whole runs of its samples again.
  live.capture.WaitForHalf();
  const int64_t first = live.HalfPosition(live.device.delivered - 12'000, live.device.delivered);
  ASSERT_GE(first, 0);
  live.capture.WaitForHalf();
  EXPECT_EQ(live.HalfPosition(first + 4096, first + 4097), first + 4096);
}

TEST(AudioLiveSourceTest, ReaderOverwrittenByTheDeviceCountsAnOverrunAndGoesOn) {
  LiveCapture live(512);  // smaller than the device's larger buffers
  for (int frame = 0; frame < 6; ++frame) live.capture.WaitForHalf();
  EXPECT_GT(live.rig.machine.SoundCard().Source()->Stats().overrun_samples, 0);
}

TEST(SampleClockTest, LocksOntoTheDeviceRateThroughJitter) {
  SampleClock clock(8197.0);
  const double true_rate_hz = 8190.0;  // the device's crystal is a little off
  int64_t position = 0;
  for (int block = 0; block < 2000; ++block) {
    position += 256;
    const double ideal_us = static_cast<double>(position) * 1e6 / true_rate_hz;
    // The stamps are off by -2.5 to +2.5 ms. The 2000 blocks span about 62.5 s, in which an
    // uncorrected error of 7 Hz would grow to about 438 samples, far over the 20 allowed below.
    clock.Feed(static_cast<int64_t>(ideal_us) + (block * 7919 % 11) * 500 - 2500, position);
  }
  EXPECT_NEAR(clock.RateHz(), true_rate_hz, 1.0);
  const double now_us = static_cast<double>(position) * 1e6 / true_rate_hz;
  EXPECT_NEAR(clock.PositionAt(now_us), static_cast<double>(position), 20.0);
  EXPECT_EQ(clock.ResyncCount(), 0);
  // Just 256 more samples after 2 s is a gap far beyond jitter, so it must count as a resync.
  clock.Feed(static_cast<int64_t>(now_us) + 2'000'000, position + 256);
  EXPECT_EQ(clock.ResyncCount(), 1);
}

TEST(AudioCaptureQueueTest, ReportsLostAndMissingSamples) {
  // Each sample is its position plus 1. Ten samples in eight places leave positions 2 to 9, so
  // out[2] below is 3.
  AudioCaptureQueue queue(8);
  std::vector<uint8_t> samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  queue.Push(samples, 0);
  std::vector<uint8_t> out(6, 0);
  const auto result = queue.Copy(0, out);  // 0 and 1 were overwritten
  EXPECT_EQ(result.lost, 2);
  EXPECT_EQ(result.missing, 0);
  EXPECT_EQ(out[2], 3);
  // Asks for positions 8 to 13: 8 and 9 are there, the other four have not been pushed yet.
  const auto ahead = queue.Copy(8, out);
  EXPECT_EQ(ahead.missing, 4);
  EXPECT_EQ(out[1], 10);
  AudioCaptureQueue::Stamp stamp{};
  // One push leaves one stamp, whose end counts all ten samples, including the two overwritten.
  ASSERT_TRUE(queue.PopStamp(stamp));
  EXPECT_EQ(stamp.end_position, 10);
  EXPECT_FALSE(queue.PopStamp(stamp));
}

}  // namespace
}  // namespace talven::platform
