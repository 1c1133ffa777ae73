// A live input whose device is slow to start, or goes away and comes back, under the emulated card:
// the program never sees a card that does not run, and never waits for ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_live_source.h"
#include "capture/dma_capture.h"
#include "support/capture_rig.h"

namespace talven::platform {
namespace {

using capture_testing::FakeHalfWaitServices;
using capture_testing::ProgramEnded;
using capture_testing::RigMachine;
using capture_testing::SteppedTimeBase;
using capture_testing::StreamByte;

constexpr int kBufferSamples = 256;
constexpr int kHalf = 4096;

// A capture device on the rig's stepped time: 256-sample buffers from its first arrival on. When its
// sound server goes away the stream is broken for good, as a real one is: nothing more comes, even
// once the server is back, until the source reopens it, which it can only do while the server is up.
class FakeDeviceSource final : public LiveAudioSource {
 public:
  FakeDeviceSource(SteppedTimeBase& time, int64_t first_arrival_us)
      : LiveAudioSource([&time] { return time.NowMicros(); }, kDeviceRateHz),
        time_(time),
        next_arrival_us_(first_arrival_us) {
    SetNoticeWriter([this](std::string_view line) { notices.emplace_back(line); });
  }

  void DeliverUntil(int64_t now_us) {
    while (next_arrival_us_ <= now_us) {
      if (gone) open_ = false;
      if (open_) {
        std::vector<uint8_t> samples(kBufferSamples);
        for (int i = 0; i < kBufferSamples; ++i) samples[static_cast<size_t>(i)] = StreamByte(delivered_ + i);
        delivered_ += kBufferSamples;
        Queue().Push(samples, next_arrival_us_);
      }
      next_arrival_us_ += static_cast<int64_t>(kBufferSamples * 1e6 / rate_hz);
    }
  }

  int64_t Delivered() const { return delivered_; }

  bool gone = false;
  double rate_hz = kDeviceRateHz;  // the device's true rate, which may drift from what it was opened at
  int reopen_calls = 0;
  std::vector<std::string> notices;

 protected:
  bool WaitForDevice(int64_t micros) override {
    time_.Advance(micros);
    return true;
  }
  bool DeviceLost() override {
    if (gone) open_ = false;
    return !open_;
  }
  void CloseDevice() override { open_ = false; }
  bool ReopenDevice(std::string& why) override {
    ++reopen_calls;
    if (gone) {
      why = "still gone";
      return false;
    }
    open_ = true;
    return true;
  }

 private:
  SteppedTimeBase& time_;
  int64_t next_arrival_us_;
  int64_t delivered_ = 0;
  bool open_ = true;
};

struct FakeDeviceCapture {
  explicit FakeDeviceCapture(int64_t first_arrival_us) {
    auto& time = rig.host.Stepped();
    auto owned = std::make_unique<FakeDeviceSource>(time, first_arrival_us);
    source = owned.get();
    rig.machine.SoundCard().AttachSource(std::move(owned));
    time.OnMove([this](int64_t now_us) { source->DeliverUntil(now_us); });
    card.DetectSoundCard();
  }
  const uint8_t* Half() const { return capture.CaptureRing() + capture.ReadyHalfOffset(); }
  bool HalfIsSilence() const {
    return std::all_of(Half(), Half() + kHalf,
                       [](uint8_t sample) { return sample == AudioSource::kSilence; });
  }
  // Whether the half is a run of the device's own stream (from anywhere in its last 200,000 samples).
  bool HalfIsDeviceStream() const {
    for (int64_t first = std::max<int64_t>(0, source->Delivered() - 200'000); first < source->Delivered();
         ++first) {
      if (Half()[0] != StreamByte(first) || Half()[1] != StreamByte(first + 1)) continue;
      bool match = true;
      for (int i = 2; i < kHalf && match; ++i) match = Half()[i] == StreamByte(first + i);
      if (match) return true;
    }
    return false;
  }
  int64_t Now() { return rig.host.Stepped().NowMicros(); }

  RigMachine rig;
  FakeDeviceSource* source = nullptr;
  FakeHalfWaitServices services;
  capture::SoundCard card{rig.machine.Ports(), rig.machine};
  capture::DmaCapture capture{rig.machine.Ports(), card, rig.machine, rig.machine.Memory(), services};
};

// A sound server may send the first buffer seconds after the device is opened: the card waits for it
// rather than fail its start check; one that never delivers still fails that check.
TEST(AudioLiveSourceRecoveryTest, SlowFirstBufferIsWaitedForBeforeTheStartCheck) {
  struct Case {
    int64_t first_arrival_us;
    bool runs;
  };
  for (const Case c :
       {Case{30'000, true}, Case{1'500'000, true}, Case{5'000'000, true}, Case{12'000'000, false}}) {
    SCOPED_TRACE(c.first_arrival_us);
    FakeDeviceCapture live(c.first_arrival_us);
    if (!c.runs) {
      EXPECT_THROW(live.capture.StartCapture(), ProgramEnded);
      EXPECT_EQ(live.rig.output.str(), "Error .. DMA does not run\n");
      ASSERT_EQ(live.source->notices.size(), 1u);
      EXPECT_EQ(live.source->notices[0], "the capture device has sent no sound within 10 s of being started");
      continue;
    }
    live.capture.StartCapture();
    EXPECT_EQ(live.rig.output.str(), "");
    for (int frame = 0; frame < 4; ++frame) {
      live.capture.WaitForHalf();
      EXPECT_TRUE(live.HalfIsDeviceStream()) << frame;
    }
    EXPECT_TRUE(live.source->notices.empty());
  }
}

// The device goes away for 9 s and comes back: halves keep coming (silence meanwhile), the loss and
// the return are told once each, the device is reopened every 2 s rather than in a busy loop, and its
// sound is back in the halves afterwards.
TEST(AudioLiveSourceRecoveryTest, InputThatDropsOutGoesOnWithSilenceAndComesBackByItself) {
  FakeDeviceCapture live(30'000);
  live.capture.StartCapture();
  for (int frame = 0; frame < 3; ++frame) live.capture.WaitForHalf();
  EXPECT_TRUE(live.HalfIsDeviceStream());

  live.source->gone = true;
  const int64_t gone_at_us = live.Now();
  int silent_halves = 0;
  while (live.Now() - gone_at_us < 9'000'000) {
    const int64_t before_us = live.Now();
    live.capture.WaitForHalf();
    EXPECT_LT(live.Now() - before_us, 1'000'000) << "a half took more than a second";
    if (live.HalfIsSilence()) ++silent_halves;
  }
  EXPECT_GE(silent_halves, 14);
  EXPECT_TRUE(live.source->DeviceIsLost());
  ASSERT_EQ(live.source->notices.size(), 1u);
  EXPECT_EQ(live.source->notices[0],
            "sound input lost; going on with silence and opening it again every 2 s");
  // Nine seconds gone, one attempt every two seconds.
  EXPECT_GE(live.source->reopen_calls, 3);
  EXPECT_LE(live.source->reopen_calls, 5);

  live.source->gone = false;
  int stream_halves = 0;
  for (int frame = 0; frame < 12; ++frame) {
    const int64_t before_us = live.Now();
    live.capture.WaitForHalf();
    EXPECT_LT(live.Now() - before_us, 1'000'000);
    if (live.HalfIsDeviceStream()) ++stream_halves;
  }
  EXPECT_FALSE(live.source->DeviceIsLost());
  ASSERT_EQ(live.source->notices.size(), 2u);
  EXPECT_EQ(live.source->notices[1], "sound input back");
  EXPECT_GE(stream_halves, 6) << "the device's sound is back in the halves";
  EXPECT_EQ(live.rig.output.str(), "");
}

// The program may leave the count unread for many minutes (the 640x480 page-full prompt waiting for a
// name) while the device delivers, drifts, goes away and comes back. Only the first seconds of such a
// hold leave time stamps (the stamp queue is full after that), so the first buffer after the hold
// ends far from the last stamp the clock saw, and the clock may well start afresh on it. The next
// wait sees halves again at once, never a count that stands still (which the wait takes for a dead
// transfer), and the device's sound comes back in them.
TEST(AudioLiveSourceRecoveryTest, HalvesComeAtOnceAfterALongHoldWhateverTheDeviceDidMeanwhile) {
  constexpr int64_t kMinute = 60'000'000;
  constexpr int64_t kHold = 14 * kMinute;
  struct Case {
    const char* what;
    int64_t gone_from_us;  // into the hold; -1: never gone
    int64_t back_at_us;    // into the hold (past its end: after it)
    double drift;          // of the device's rate during the hold
  };
  for (const Case c : {
           Case{"a steady device", -1, -1, 0.0},
           Case{"a device that runs 500 ppm slower during the hold", -1, -1, -500e-6},
           Case{"a server restarted during the hold", 5 * kMinute, 5 * kMinute + 3'000'000, 0.0},
           Case{"a server restarted in the hold's first seconds", 2'000'000, 5'000'000, 0.0},
           Case{"a server restarted in the hold's first minute", 20'000'000, 25'000'000, 0.0},
           Case{"a server still away when the hold ends", 5 * kMinute, kHold + 3'000'000, 0.0},
       }) {
    SCOPED_TRACE(c.what);
    FakeDeviceCapture live(30'000);
    live.capture.StartCapture();
    for (int frame = 0; frame < 20; ++frame) live.capture.WaitForHalf();
    ASSERT_TRUE(live.HalfIsDeviceStream());

    const int64_t hold_start_us = live.Now();
    // What happens in the hold, in order: the drift begins once the hold is a minute old (well after
    // the clock last saw a buffer), the server goes and comes back.
    std::vector<std::pair<int64_t, std::function<void()>>> events{
        {kMinute, [&] { live.source->rate_hz = LiveAudioSource::kDeviceRateHz * (1.0 + c.drift); }}};
    if (c.gone_from_us >= 0) {
      events.emplace_back(c.gone_from_us, [&] { live.source->gone = true; });
      events.emplace_back(c.back_at_us, [&] { live.source->gone = false; });
    }
    events.emplace_back(kHold, [] {});
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [into_hold_us, event] : events) {
      if (into_hold_us > kHold) break;
      live.rig.host.Stepped().Advance(into_hold_us - (live.Now() - hold_start_us));
      event();
    }

    int stream_halves = 0;
    for (int frame = 0; frame < 60; ++frame) {
      if (c.gone_from_us >= 0 && live.Now() - hold_start_us >= c.back_at_us) live.source->gone = false;
      const int64_t before_us = live.Now();
      bool ended = false;
      try {
        live.capture.WaitForHalf();
      } catch (const ProgramEnded&) {
        ended = true;
      }
      EXPECT_FALSE(ended) << "the wait ended the program " << frame << " frames after the hold";
      EXPECT_LT(live.Now() - before_us, 1'000'000) << "frame " << frame << " after the hold";
      if (ended) break;
      if (frame >= 40 && live.HalfIsDeviceStream()) ++stream_halves;
    }
    EXPECT_EQ(live.rig.output.str(), "");
    EXPECT_FALSE(live.source->DeviceIsLost());
    EXPECT_EQ(stream_halves, 20) << "the device's sound is back in the halves";
  }
}

}  // namespace
}  // namespace talven::platform
