// The capture running on the emulated sound card and DMA controller, on stepped time.
#include <gtest/gtest.h>

#include "audio/audio_source.h"
#include "capture/dma_capture.h"
#include "support/capture_rig.h"

namespace talven::capture {
namespace {

using capture_testing::FakeHalfWaitServices;
using capture_testing::ProgramEnded;
using capture_testing::RigMachine;
using capture_testing::StreamByte;

// Input whose every sample tells its position.
class PositionSource final : public platform::TimedAudioSource {
 public:
  void Read(int64_t position, std::span<uint8_t> out) override {
    for (size_t i = 0; i < out.size(); ++i) out[i] = StreamByte(position + static_cast<int64_t>(i));
  }
};

struct RunningCapture {
  RunningCapture() {
    rig.machine.SoundCard().AttachSource(std::make_unique<PositionSource>());
    card.DetectSoundCard();
    capture.StartCapture();
  }
  // The stream position of the first sample of the half just completed, found from its bytes.
  bool HalfHolds(int64_t first_position) const {
    const uint8_t* half = capture.CaptureRing() + capture.ReadyHalfOffset();
    for (int i = 0; i < DmaCapture::kHalfSize; ++i) {
      if (half[i] != StreamByte(first_position + i)) return false;
    }
    return true;
  }
  platform::TimeBase& Time() { return rig.machine.Time(); }

  RigMachine rig;
  FakeHalfWaitServices services;
  SoundCard card{rig.machine.Ports(), rig.machine};
  DmaCapture capture{rig.machine.Ports(), card, rig.machine, rig.machine.Memory(), services};
};

TEST(DmaCaptureEmulatedTest, ConsecutiveHalvesHoldConsecutiveSamples) {
  RunningCapture running;
  for (int frame = 0; frame < 12; ++frame) {
    running.capture.WaitForHalf();
    EXPECT_EQ(running.capture.ReadyHalfOffset(), frame % 2 == 0 ? 0 : 4096) << frame;
    EXPECT_TRUE(running.HalfHolds(int64_t{frame} * 4096)) << frame;
    EXPECT_LT(running.capture.CpuTime(), 100) << frame;
  }
}

TEST(DmaCaptureEmulatedTest, SlowPollPassesNeverMissAHalf) {
  RunningCapture running;
  int pass = 0;
  running.services.on_poll = [&] {
    // Every pass is slower than a sample, and now and then one draws for 30 ms.
    running.rig.host.Stepped().Advance(++pass % 500 == 0 ? 30'000 : 300);
  };
  for (int frame = 0; frame < 10; ++frame) {
    running.capture.WaitForHalf();
    EXPECT_TRUE(running.HalfHolds(int64_t{frame} * 4096)) << frame;
    EXPECT_LT(running.capture.CpuTime(), 100) << frame;
  }
}

TEST(DmaCaptureEmulatedTest, CpuTimeMeasuresTheFrame) {
  RunningCapture running;
  running.capture.WaitForHalf();
  running.rig.host.Stepped().Advance(200'000);  // 40 % of a half
  running.capture.WaitForHalf();
  EXPECT_EQ(running.capture.CpuTime(), 40);
  EXPECT_TRUE(running.HalfHolds(4096));
}

TEST(DmaCaptureEmulatedTest, FrameLongerThanAHalfMissesOne) {
  RunningCapture running;
  running.capture.WaitForHalf();
  ASSERT_EQ(running.capture.ReadyHalfOffset(), 0);
  running.rig.host.Stepped().Advance(600'000);
  running.capture.WaitForHalf();
  EXPECT_GE(running.capture.CpuTime(), 100);
  EXPECT_EQ(running.capture.CpuTime(), 120);  // 600 ms is 1.2 halves of 499.7 ms
  EXPECT_EQ(running.capture.ReadyHalfOffset(), 0) << "the half in between is skipped";
  EXPECT_TRUE(running.HalfHolds(2 * 4096));
}

TEST(DmaCaptureEmulatedTest, LongHoldTakesWhicheverHalfCompletesNext) {
  RunningCapture running;
  running.capture.WaitForHalf();
  running.rig.host.Stepped().Advance(61'000'000);  // a minute in the menu
  const int64_t due_at_wait = running.Time().NowMicros() / 122;
  running.capture.WaitForHalf();
  // The half returned is the first to complete after the wait began.
  const int64_t half_start = (due_at_wait / 4096) * 4096;
  EXPECT_TRUE(running.HalfHolds(half_start)) << half_start;
}

TEST(DmaCaptureEmulatedTest, PollingCostsFewWakeUpsAndPassesOnlyCountWhileThePointerIsUsed) {
  struct Case {
    const char* name;
    uint16_t buttons;
    int max_wakeups;  // over four halves, two seconds
    int min_polls;
    int max_polls;
  };
  const Case cases[] = {
      // Every value, as the hold-off of the readouts counts passes: about 10 ms per wake-up.
      {"button down", 1, 400, 16'000, 1'000'000},
      // Nothing counts passes: the reader sleeps until each half is due.
      {"pointer idle", 0, 20, 1, 40},
  };
  for (const Case& test_case : cases) {
    RunningCapture running;
    running.capture.WaitForHalf();  // the first half is followed value by value either way
    running.rig.machine.Mouse().buttons = test_case.buttons;
    const int waits_before = running.rig.host.Stepped().WaitCount();
    const int polls_before = running.services.poll_count;
    for (int frame = 1; frame < 5; ++frame) {
      running.capture.WaitForHalf();
      EXPECT_TRUE(running.HalfHolds(int64_t{frame} * 4096)) << test_case.name << frame;
      EXPECT_EQ(running.capture.CpuTime(), 0) << test_case.name << frame;
    }
    const int wakeups = running.rig.host.Stepped().WaitCount() - waits_before;
    const int polls = running.services.poll_count - polls_before;
    EXPECT_LT(wakeups, test_case.max_wakeups) << test_case.name;
    EXPECT_GE(polls, test_case.min_polls) << test_case.name;
    EXPECT_LE(polls, test_case.max_polls) << test_case.name;
  }
}

TEST(DmaCaptureEmulatedTest, ReleasedButtonKeepsPassesCountingForASecond) {
  RunningCapture running;
  running.capture.WaitForHalf();
  running.rig.machine.Mouse().buttons = 1;
  running.capture.WaitForHalf();
  running.rig.machine.Mouse().buttons = 0;
  int polls_before = running.services.poll_count;
  running.capture.WaitForHalf();  // within the second after the release
  EXPECT_GE(running.services.poll_count - polls_before, 4000);
  for (int frame = 0; frame < 3; ++frame) running.capture.WaitForHalf();
  polls_before = running.services.poll_count;
  running.capture.WaitForHalf();
  EXPECT_LE(running.services.poll_count - polls_before, 10);
}

TEST(DmaCaptureEmulatedTest, TransferThatStopsEndsTheProgramInsteadOfHanging) {
  RunningCapture running;
  running.capture.WaitForHalf();
  running.rig.host.Stepped().Advance(100'000);
  running.capture.ReadDmaCount();
  running.rig.machine.Ports().Out(0x0A, 0x05);  // the channel masked behind the program's back
  platform::Video& screen = running.rig.machine.Screen();
  screen.SetGraphicsMode(350, 2);
  try {
    running.capture.WaitForHalf();
    FAIL() << "the wait returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, DmaCapture::kStalledTransferExitCode);
  }
  EXPECT_EQ(running.rig.output.str(), "Error .. DMA transfer stopped\n");
  // Written on the text screen, not under the graphics page.
  ASSERT_EQ(screen.CurrentMode(), platform::Video::Mode::kText);
  const std::string line = "Error .. DMA transfer stopped";
  std::string first_row;
  for (int column = 0; column < static_cast<int>(line.size()); ++column)
    first_row += static_cast<char>(screen.CellAt(column, 0).character);
  EXPECT_EQ(first_row, line);
}

}  // namespace
}  // namespace talven::capture
