// A live input fed by a device thread of its own, as the pulse and SDL hosts feed it: the thread
// pushes buffers at the device's pace while the program's thread waits for halves, and the device is
// lost and reopened (its thread ended and a new one started) meanwhile. Time runs four times as fast
// as the wall clock. ThreadSanitizer runs it (scripts/test-tsan.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_live_source.h"
#include "capture/dma_capture.h"
#include "platform/machine/machine.h"
#include "support/capture_rig.h"
#include "support/fast_host.h"
#include "support/throwing_exit.h"

namespace talven::platform {
namespace {

using capture_testing::FakeHalfWaitServices;
using talven::testing::FastHost;
using talven::testing::FastTimeBase;
using talven::testing::ThrowingExit;

constexpr int kBufferSamples = 256;
constexpr int64_t kBufferUs = kBufferSamples * 1'000'000LL / LiveAudioSource::kDeviceRateHz;

// A device whose thread pushes a buffer of a running count every 31 ms while the source takes them.
// When its server goes away the thread ends and the stream is broken until the source reopens it.
class ThreadedDeviceSource final : public LiveAudioSource {
 public:
  explicit ThreadedDeviceSource(FastTimeBase& time)
      : LiveAudioSource([&time] { return time.NowMicros(); }, kDeviceRateHz), time_(time) {
    SetNoticeWriter([](std::string_view) {});
    StartThread();
  }
  ~ThreadedDeviceSource() override { CloseDevice(); }
  ThreadedDeviceSource(const ThreadedDeviceSource&) = delete;
  ThreadedDeviceSource& operator=(const ThreadedDeviceSource&) = delete;

  std::atomic<bool> server_up{true};

 protected:
  void ResumeDevice() override { taking_.store(true); }
  void PauseDevice() override { taking_.store(false); }
  bool WaitForDevice(int64_t micros) override {
    time_.WaitUntilMicros(time_.NowMicros() + micros);
    return true;
  }
  bool DeviceLost() override { return broken_.load(); }
  void CloseDevice() override {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  bool ReopenDevice(std::string& why) override {
    CloseDevice();
    if (!server_up.load()) {
      why = "no server";
      return false;
    }
    StartThread();
    return true;
  }

 private:
  void StartThread() {
    stop_.store(false);
    broken_.store(false);
    thread_ = std::thread([this] { Run(); });
  }
  void Run() {
    std::vector<uint8_t> buffer(kBufferSamples);
    int64_t next_us = time_.NowMicros() + kBufferUs;
    while (!stop_.load()) {
      time_.WaitUntilMicros(next_us);
      next_us += kBufferUs;
      if (!server_up.load()) {
        broken_.store(true);
        return;
      }
      if (!taking_.load()) continue;
      for (uint8_t& sample : buffer) sample = static_cast<uint8_t>(count_++ | 1);  // never silence
      Queue().Push(buffer, time_.NowMicros());
    }
  }

  FastTimeBase& time_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> broken_{false};
  std::atomic<bool> taking_{false};
  uint8_t count_ = 0;  // the device thread's own
};

TEST(AudioLiveSourceThreadTest, HalvesComeWhileADeviceThreadDeliversIsLostAndIsReopened) {
  FastHost host;
  ThrowingExit exit;
  std::ostringstream output;
  Machine machine(host, exit, output);
  auto owned = std::make_unique<ThreadedDeviceSource>(host.Fast());
  ThreadedDeviceSource& source = *owned;
  machine.SoundCard().AttachSource(std::move(owned));
  FakeHalfWaitServices services;
  capture::SoundCard card(machine.Ports(), machine);
  capture::DmaCapture capture(machine.Ports(), card, machine, machine.Memory(), services);
  card.DetectSoundCard();
  capture.StartCapture();

  const auto half_sounds = [&] {
    const uint8_t* half = capture.CaptureRing() + capture.ReadyHalfOffset();
    return std::any_of(half, half + capture::DmaCapture::kHalfSize,
                       [](uint8_t sample) { return sample != AudioSource::kSilence; });
  };
  // Before, during and after the loss: halves all along, the device's own before and after.
  for (int frame = 0; frame < 6; ++frame) capture.WaitForHalf();
  EXPECT_TRUE(half_sounds());
  source.server_up.store(false);
  for (int frame = 0; frame < 8; ++frame) capture.WaitForHalf();
  EXPECT_TRUE(source.DeviceIsLost());
  source.server_up.store(true);
  int sounding = 0;
  for (int frame = 0; frame < 12; ++frame) {
    capture.WaitForHalf();
    if (half_sounds()) ++sounding;
  }
  EXPECT_FALSE(source.DeviceIsLost());
  EXPECT_GE(sounding, 4);
  card.StopCapture();
  EXPECT_EQ(output.str(), "");
}

}  // namespace
}  // namespace talven::platform
