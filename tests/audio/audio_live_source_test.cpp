// Live input through the emulated card: a simulated device thread delivers buffers of awkward sizes
// with jittery arrival times on stepped time.
#include "audio/audio_live_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "capture/dma_capture.h"
#include "support/capture_rig.h"

namespace talven::platform {
namespace {

using capture_testing::FakeHalfWaitServices;
using capture_testing::RigMachine;
using capture_testing::StreamByte;

constexpr double kDeviceRateHz = 8197.0;

// Buffers are stamped with the time they are handed over (their nominal time plus the jitter of the
// device thread's wake-up), and only then are they there to read.
struct SimulatedDevice {
  void DeliverUntil(int64_t now_us) {
    while (!silent && next_arrival_us + jitter_us(block) <= now_us) {
      const int size = sizes[static_cast<size_t>(block) % sizes.size()];
      std::vector<uint8_t> samples(static_cast<size_t>(size));
      for (int i = 0; i < size; ++i) samples[static_cast<size_t>(i)] = StreamByte(delivered + i);
      delivered += size;
      const int64_t arrival_us = next_arrival_us + jitter_us(block);
      source->Queue().Push(samples, arrival_us);
      arrival_of_end[delivered] = arrival_us;
      ++block;
      next_arrival_us += static_cast<int64_t>(size * 1e6 / kDeviceRateHz);
    }
    if (silent) next_arrival_us = now_us;
  }
  LiveAudioSource* source = nullptr;
  std::vector<int> sizes{257, 509, 97, 1021, 333};
  std::function<int64_t(int64_t)> jitter_us = [](int64_t index) {
    return (index * 7919 % 9) * 1000 - 4000;  // -4..+4 ms
  };
  int64_t next_arrival_us = 30'000;
  int64_t delivered = 0;
  int64_t block = 0;
  bool silent = false;
  std::map<int64_t, int64_t> arrival_of_end;  // end position of each buffer -> when it arrived
};

struct LiveCapture {
  explicit LiveCapture(size_t queue_capacity = AudioCaptureQueue::kDefaultCapacity,
                       std::vector<int> sizes = {257, 509, 97, 1021, 333},
                       std::function<int64_t(int64_t)> jitter_us = nullptr) {
    device.sizes = std::move(sizes);
    if (jitter_us) device.jitter_us = std::move(jitter_us);
    auto& time = rig.host.Stepped();
    auto live = std::make_unique<LiveAudioSource>([&time] { return time.NowMicros(); }, kDeviceRateHz,
                                                  queue_capacity);
    device.source = live.get();
    rig.machine.SoundCard().AttachSource(std::move(live));
    time.OnMove([this](int64_t now_us) { device.DeliverUntil(now_us); });
    card.DetectSoundCard();
    capture.StartCapture();
  }
  // The device position of the half just completed, or -1.
  int64_t HalfPosition(int64_t search_from, int64_t search_to) const {
    const uint8_t* half = capture.CaptureRing() + capture.ReadyHalfOffset();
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

// Waits for halves and checks that each is the next 4096 samples of the device, without underruns.
void ExpectContinuousHalves(LiveCapture& live, int frames) {
  live.capture.WaitForHalf();
  const int64_t first = live.HalfPosition(0, 20'000);
  ASSERT_GE(first, 0);
  for (int frame = 1; frame < frames; ++frame) {
    live.capture.WaitForHalf();
    ASSERT_EQ(live.HalfPosition(first + frame * 4096, first + frame * 4096 + 1), first + frame * 4096)
        << frame << " found at " << live.HalfPosition(0, 40'000) << " underruns "
        << live.rig.machine.SoundCard().Source()->Stats().underrun_samples;
  }
  const AudioSourceStats stats = live.rig.machine.SoundCard().Source()->Stats();
  EXPECT_EQ(stats.underrun_samples, 0);
  EXPECT_EQ(stats.overrun_samples, 0);
}

TEST(AudioLiveSourceTest, HalvesAreTheNextSamplesOfTheInputWhateverTheBufferSizes) {
  LiveCapture live;
  ExpectContinuousHalves(live, 30);
}

// A buffer that comes late, even far later than the usual jitter, holds the count back rather than
// letting it run into samples that are not there.
TEST(AudioLiveSourceTest, LateBuffersHoldTheCountBackInsteadOfMakingUpSilence) {
  struct Case {
    const char* name;
    std::vector<int> sizes;
    std::function<int64_t(int64_t)> jitter_us;
  };
  const std::vector<Case> cases = {
      {"every seventh buffer 60 ms late", {256}, [](int64_t block) { return block % 7 == 3 ? 60'000 : 0; }},
      {"steady then 120 ms late", {128}, [](int64_t block) { return block % 40 == 20 ? 120'000 : 0; }},
      {"awkward sizes, 0..30 ms late",
       {257, 509, 97, 1021, 333},
       [](int64_t block) { return (block * 7919 % 31) * 1000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveCapture live(AudioCaptureQueue::kDefaultCapacity, c.sizes, c.jitter_us);
    ExpectContinuousHalves(live, 24);
  }
}

// With buffers of a power-of-two length, a half ends with the last sample of a buffer, and the program
// sees it complete as soon as that buffer has arrived.
TEST(AudioLiveSourceTest, HalfEndsWithABufferAndIsSeenWhenThatBufferArrives) {
  for (const int size : {128, 256, 512}) {
    SCOPED_TRACE(size);
    LiveCapture live(AudioCaptureQueue::kDefaultCapacity, {size}, [](int64_t) { return int64_t{0}; });
    auto& time = live.rig.host.Stepped();
    live.capture.WaitForHalf();
    const int64_t first = live.HalfPosition(0, 20'000);
    ASSERT_GE(first, 0);
    for (int frame = 1; frame < 12; ++frame) {
      live.capture.WaitForHalf();
      const int64_t end = first + (frame + 1) * 4096;
      ASSERT_EQ(live.HalfPosition(end - 4096, end - 4095), end - 4096) << frame;
      const auto arrival = live.device.arrival_of_end.find(end);
      ASSERT_NE(arrival, live.device.arrival_of_end.end()) << "half does not end with a buffer";
      EXPECT_GE(time.NowMicros(), arrival->second);
      EXPECT_LE(time.NowMicros(), arrival->second + 2'000) << frame;
    }
  }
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
    clock.Feed(static_cast<int64_t>(ideal_us) + (block * 7919 % 11) * 500 - 2500, position);
  }
  EXPECT_NEAR(clock.RateHz(), true_rate_hz, 1.0);
  const double now_us = static_cast<double>(position) * 1e6 / true_rate_hz;
  EXPECT_NEAR(clock.PositionAt(now_us), static_cast<double>(position), 20.0);
  EXPECT_EQ(clock.ResyncCount(), 0);
  clock.Feed(static_cast<int64_t>(now_us) + 2'000'000, position + 256);
  EXPECT_EQ(clock.ResyncCount(), 1);
}

TEST(AudioCaptureQueueTest, ReportsLostAndMissingSamples) {
  AudioCaptureQueue queue(8);
  std::vector<uint8_t> samples{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  queue.Push(samples, 0);
  std::vector<uint8_t> out(6, 0);
  const auto result = queue.Copy(0, out);  // 0 and 1 were overwritten
  EXPECT_EQ(result.lost, 2);
  EXPECT_EQ(result.missing, 0);
  EXPECT_EQ(out[2], 3);
  const auto ahead = queue.Copy(8, out);
  EXPECT_EQ(ahead.missing, 4);
  EXPECT_EQ(out[1], 10);
  AudioCaptureQueue::Stamp stamp{};
  ASSERT_TRUE(queue.PopStamp(stamp));
  EXPECT_EQ(stamp.end_position, 10);
  EXPECT_FALSE(queue.PopStamp(stamp));
}

}  // namespace
}  // namespace talven::platform
