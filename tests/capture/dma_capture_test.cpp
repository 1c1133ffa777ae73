/*
 * Drives the capture through port objects that record accesses or answer from a list, so the DMA
 * counts of a scripted test are known beforehand. A wait uses its first count to measure the time
 * spent since the last wait, then reads one more count per poll pass until a half is complete. The
 * tests queue just those counts, then look at the capture's getters and at the calls noted by the
 * fake services. For the start check the count reads themselves move the clock, so the time limit
 * and midnight are reached without real waiting.
 */
#include "capture/dma_capture.h"

#include <gtest/gtest.h>

#include "audio/audio_generators.h"
#include "support/capture_rig.h"
#include "support/recording_port_io.h"

namespace talven::capture {
namespace {

using capture_testing::FakeHalfWaitServices;
using capture_testing::ProgramEnded;
using capture_testing::RigMachine;
using platform::PortAccess;
using Kind = PortAccess::Kind;

// Low byte first, the order in which the capture takes a count from the 8-bit port: 3000 is 0x0BB8
// and becomes 0xB8, 0x0B. Counts must lie in 0 to 0xFFFF, as higher bits are cut off.
std::vector<uint8_t> CountBytes(std::initializer_list<int> counts) {
  std::vector<uint8_t> bytes;
  for (int count : counts) {
    bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
  }
  return bytes;
}

// The capture on scripted ports: every count read answers from a list.
struct ScriptedCapture {
  // The default address lies 4096 bytes below a 64 KiB boundary, so the ring starts at offset 8192
  // of the buffer.
  explicit ScriptedCapture(uint32_t buffer_address = 0x2F000) : memory(buffer_address) {}
  RigMachine rig;
  platform::RecordingPortIo ports;
  platform::PhysicalMemory memory;
  FakeHalfWaitServices services;
  // Members are built in the order they stand here, so the ports, memory and services exist before
  // the card and the capture that receive them.
  SoundCard card{ports, rig.machine};
  DmaCapture capture{ports, card, rig.machine, memory, services};
};

// The DMA controller counts through a 16-bit address and does not carry into the page register, so
// all 8192 bytes of the ring must share the upper address bits.
TEST(DmaCaptureTest, RingIsPlacedInsideOne64KiBPage) {
  struct Case {
    uint32_t buffer_address;
    uint16_t ring_start;
  };
  const Case cases[] = {
      {0x0F000, 8192},  // 4096 below a boundary: the first 8192 bytes would cross it
      {0x0E000, 8192},  // exactly 8192 below: CaptureBuffer[8192] is the first byte of the next page
      {0x10000, 0},     // on a boundary
      {0x0DFF0, 0},     // more than 8192 below: the start fits
      {0xFC000, 0},
  };
  for (const Case& test_case : cases) {
    ScriptedCapture scripted(test_case.buffer_address);
    // A count of 0 is below 8190, so the start check passes at once, and the clear top bit at
    // 0x22C lets the DSP writes go ahead.
    scripted.ports.SetStandingAnswer(DmaCapture::kCountPort, 0x00);
    scripted.ports.SetStandingAnswer(0x22C, 0x00);
    scripted.card.SetPorts(0x220);
    scripted.capture.StartCapture();
    EXPECT_EQ(scripted.capture.RingStart(), test_case.ring_start) << std::hex << test_case.buffer_address;
    const uint32_t ring = test_case.buffer_address + scripted.capture.RingStart();
    // Compares the pages of the ring's first and last byte. For 0x0F000 the ring is 0x11000 to
    // 0x12FFF, both in page 1.
    EXPECT_EQ(ring >> 16, (ring + 8191) >> 16);
    EXPECT_EQ(scripted.capture.CaptureRing(), scripted.capture.CaptureBuffer().data() + test_case.ring_start);
  }
}

TEST(DmaCaptureTest, StartCaptureProgramsTheControllerThenTheDspThenChecksTheCount) {
  RigMachine rig;
  rig.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  // The recorder passes each access on to the emulated machine, so the count really moves and the
  // start check can succeed.
  platform::RecordingPortIo ports{rig.machine.Ports()};
  FakeHalfWaitServices services;
  SoundCard card{ports, rig.machine};
  DmaCapture capture{ports, card, rig.machine, rig.machine.Memory(), services};
  card.DetectSoundCard();
  // Detection has left its own probes in the record. Without this, index 0 would not be the first
  // access of StartCapture.
  ports.ClearAccesses();

  capture.StartCapture();

  ASSERT_EQ(capture.CaptureBufferAddress(), platform::PhysicalMemory::kDefaultFirstAddress);
  EXPECT_EQ(capture.RingStart(), 8192);  // ring at 0x31000
  // The channel is masked while its registers change and unmasked before the DSP gets its
  // commands. Address 0x31000 goes out as page 0x03 and offset bytes 0x00, 0x10; the count goes
  // out as 0xFF, 0x1F, which is 8191, one less than the ring size. Two reads of 0x22C stand before
  // the second and third DSP byte, but not before the first.
  const std::vector<PortAccess> expected_start{
      {Kind::kOut, 0x0A, 0x05},  {Kind::kOut, 0x83, 0x03}, {Kind::kOut, 0x0C, 0x00},
      {Kind::kOut, 0x02, 0x00},  {Kind::kOut, 0x02, 0x10}, {Kind::kOut, 0x03, 0xFF},
      {Kind::kOut, 0x03, 0x1F},  {Kind::kOut, 0x0B, 0x55}, {Kind::kOut, 0x0A, 0x01},
      {Kind::kOut, 0x22C, 0x40}, {Kind::kIn, 0x22C, 0x7F}, {Kind::kIn, 0x22C, 0x7F},
      {Kind::kOut, 0x22C, 0x86}, {Kind::kIn, 0x22C, 0x7F}, {Kind::kIn, 0x22C, 0x7F},
      {Kind::kOut, 0x22C, 0x2C},
  };
  const auto& accesses = ports.Accesses();
  // One count takes two reads, so this also keeps the index of the last count within the record.
  ASSERT_GE(accesses.size(), expected_start.size() + 2);
  for (size_t i = 0; i < expected_start.size(); ++i) {
    EXPECT_EQ(platform::ToString(accesses[i]), platform::ToString(expected_start[i])) << i;
  }
  // Then count reads, low byte first, until at least two bytes have arrived.
  for (size_t i = expected_start.size(); i < accesses.size(); ++i) {
    EXPECT_EQ(accesses[i].kind, Kind::kIn);
    EXPECT_EQ(accesses[i].port, 0x03);
  }
  const size_t last = accesses.size() - 2;
  // The count starts at 8191 and falls by one per byte, so 8189 is the first value that shows two
  // bytes.
  EXPECT_LT(accesses[last].value | accesses[last + 1].value << 8, 8190);
  EXPECT_TRUE(rig.output.str().empty());
}

TEST(DmaCaptureTest, AFreshCaptureComparesItsFirstWaitWithTheStartOfTheFirstHalf) {
  ScriptedCapture scripted;
  EXPECT_EQ(scripted.capture.LastCount(), 8191);
  scripted.ports.QueueAnswers(DmaCapture::kCountPort, CountBytes({3000, 100, 8191}));
  scripted.capture.WaitForHalf();
  // The first half begins at 8191. At 3000 the transfer is about 5191 samples further on, and 5191
  // / 4096 is 127 %.
  EXPECT_EQ(scripted.capture.CpuTime(), 127);
}

TEST(DmaCaptureTest, CpuTimeAndMissedFromTheFirstCountOfTheWait) {
  struct Case {
    int16_t last_count;
    int first_count;
    int16_t cpu_time;
    int end_count;
    uint16_t ready_half;
  };
  // The percentages fit a distance of last - first + 1, taken modulo 8192, over 4096: from 4095 to
  // 3072 it is 1024, or 25 %, and from 4095 to 6144 it wraps to 6144, or 150 %. Without the added
  // one, 1535 / 4096 would round to 37 instead of 38.
  const Case cases[] = {
      {4095, 3072, 25, 8191, 4096},   // a quarter into the second half
      {8191, 7168, 25, 4095, 0},      // a quarter into the first half
      {4095, 6144, 150, 4095, 0},     // the second half went by unread
      {4095, 3584, 12, 8191, 4096},   // 12.5 rounds to the even 12
      {4095, 2560, 38, 8191, 4096},   // 37.5 rounds to the even 38
      {8191, 3000, 127, 8191, 4096},  // the first wait against the start value: already Missed
      {8191, 8190, 0, 4095, 0},
  };
  for (const Case& test_case : cases) {
    ScriptedCapture scripted;
    scripted.capture.SetLastCount(test_case.last_count);
    // The wait has to go on past the 100, even from 7168, where 100 already lies in the other
    // half. An end count of 4095 means the first half is full, 8191 the second.
    scripted.ports.QueueAnswers(DmaCapture::kCountPort,
                                CountBytes({test_case.first_count, 100, test_case.end_count}));
    scripted.capture.WaitForHalf();
    EXPECT_EQ(scripted.capture.CpuTime(), test_case.cpu_time) << test_case.first_count;
    EXPECT_EQ(scripted.capture.CpuTimeText(), std::to_string(test_case.cpu_time));
    EXPECT_EQ(scripted.capture.ReadyHalfOffset(), test_case.ready_half);
    EXPECT_EQ(scripted.capture.LastCount(), test_case.end_count);
    EXPECT_EQ(scripted.services.calls, (std::vector<std::string>{"ShowCpuTime", "ShowGain"}));
    // One poll for each count after the first.
    EXPECT_EQ(scripted.services.poll_count, 2);
  }
}

TEST(DmaCaptureTest, PointerTwoToFourteenRowsAboveTheNextRowIsLifted) {
  struct Case {
    int16_t pointer_y;
    bool lifted;
  };
  // CurrentRow 100: screen row 160 is drawn next; the guarded row is 159.
  for (const Case& test_case : {Case{145, false}, Case{146, true}, Case{150, true}, Case{158, true},
                                Case{159, false}, Case{170, false}}) {
    ScriptedCapture scripted;
    scripted.services.current_row = 100;
    scripted.services.pointer_y = test_case.pointer_y;
    scripted.ports.QueueAnswers(DmaCapture::kCountPort, CountBytes({2000, 4095}));
    scripted.capture.WaitForHalf();
    // ShowCpuTime and ShowGain are the two calls of a plain wait, so a third one is the lift.
    const bool lifted = scripted.services.calls.size() == 3;
    EXPECT_EQ(lifted, test_case.lifted) << test_case.pointer_y;
    if (lifted) {
      // Going up by 14 leaves the band 146 to 158 from any row in it: 158 goes to 144, and 146 to
      // 132.
      EXPECT_EQ(scripted.services.calls[2],
                "SetPointerPosition 300," + std::to_string(test_case.pointer_y - 14));
    }
  }
}

TEST(DmaCaptureTest, ReadoutWaitsForTheHoldoffAndAButton) {
  ScriptedCapture scripted;
  scripted.services.pointer_buttons = 1;
  // A wait in which the button went down; it is held from then on.
  scripted.ports.QueueAnswers(DmaCapture::kCountPort, CountBytes({5000, 4095}));
  scripted.capture.WaitForHalf();
  scripted.services.poll_count = 0;
  // Drops the step that the press itself may have run, so that only steps under a held button are
  // counted below.
  scripted.services.readout_steps = 0;
  scripted.services.readout_holdoff = 3;
  scripted.ports.QueueAnswers(DmaCapture::kCountPort, CountBytes({1000, 999, 998, 997, 996, 995, 4095}));
  scripted.capture.WaitForHalf();
  EXPECT_EQ(scripted.services.poll_count, 6);
  // Three of the six passes use up the holdoff of 3, and the other three each run a step.
  EXPECT_EQ(scripted.services.readout_steps, 3);
  EXPECT_EQ(scripted.services.readout_holdoff, 0);

  ScriptedCapture no_button;
  no_button.services.readout_holdoff = 1;
  no_button.ports.QueueAnswers(DmaCapture::kCountPort, CountBytes({1000, 999, 998, 4095}));
  no_button.capture.WaitForHalf();
  EXPECT_EQ(no_button.services.readout_steps, 0);
  // The holdoff runs down even while no button is held.
  EXPECT_EQ(no_button.services.readout_holdoff, 0);
}

TEST(DmaCaptureTest, AFreshPressIsTakenDuringTheHoldoffButAHeldButtonIsNot) {
  ScriptedCapture scripted;
  // Longer than the nine passes, so a step after the first can come only from a change of the
  // button state, not from the holdoff running out.
  scripted.services.readout_holdoff_after_step = 100;
  // Button states seen by consecutive passes, and whether each pass ran a readout step.
  const std::vector<uint16_t> buttons = {1, 1, 0, 0, 2, 2, 3, 1, 0};
  // A change to a nonzero state runs a step: 0 to 2, 2 to 3, and also 3 to 1, where a button was
  // let go. A change to 0 or an unchanged state runs none.
  const std::vector<int> steps_after = {1, 1, 1, 1, 2, 2, 3, 4, 4};
  std::vector<int> steps;
  size_t pass = 0;
  scripted.services.on_poll = [&] {
    // The poll comes before the readout step of its pass, so the result of one pass is read at the
    // next. The push after the wait adds the ninth.
    if (pass > 0) steps.push_back(scripted.services.readout_steps);
    scripted.services.pointer_buttons = buttons[std::min(pass, buttons.size() - 1)];
    ++pass;
  };
  scripted.ports.QueueAnswers(DmaCapture::kCountPort,
                              CountBytes({1000, 999, 998, 997, 996, 995, 994, 993, 992, 4095}));
  scripted.capture.WaitForHalf();
  steps.push_back(scripted.services.readout_steps);
  EXPECT_EQ(steps, steps_after);
}

// Count reads that take a millisecond each, so the start check's clock moves.
class SlowCountPorts final : public platform::PortIo {
 public:
  SlowCountPorts(platform::PortIo& inner, capture_testing::SteppedTimeBase& time)
      : inner_(inner), time_(time) {}
  uint8_t In(uint16_t port) override {
    if (port == DmaCapture::kCountPort) {
      // Not a ProgramEnded, so the tests do not catch it and an endless check fails instead of
      // hanging.
      if (++reads_ > 1'000'000) throw std::runtime_error("the start check never ends");
      // Half a millisecond per byte, as a count takes two reads.
      time_.Advance(500);
    }
    return inner_.In(port);
  }
  void Out(uint16_t port, uint8_t value) override { inner_.Out(port, value); }
  int reads_ = 0;

 private:
  platform::PortIo& inner_;
  capture_testing::SteppedTimeBase& time_;
};

TEST(DmaCaptureTest, TransferThatDoesNotStartEndsTheProgramAfterOneSecondAcrossMidnight) {
  // Start times are in hundredths of a second, 8,640,000 to a day: noon, half a second before
  // midnight and one hundredth before it. In the last two the time of day falls back to 0 during
  // the check.
  for (int32_t start : {12 * 360000, 8'639'950 /* 23:59:59.50 */, 8'639'999}) {
    RigMachine rig(start);
    platform::RecordingPortIo scripted;
    scripted.SetStandingAnswer(DmaCapture::kCountPort, 0xFF);  // the count stays at 0xFFFF
    scripted.SetStandingAnswer(0x22C, 0x00);
    SlowCountPorts ports(scripted, rig.host.Stepped());
    platform::PhysicalMemory memory;
    FakeHalfWaitServices services;
    SoundCard card{ports, rig.machine};
    DmaCapture capture{ports, card, rig.machine, memory, services};
    card.SetPorts(0x220);
    try {
      capture.StartCapture();
      FAIL() << "the check passed";
    } catch (const ProgramEnded& ended) {
      EXPECT_EQ(ended.exit_code, 0);
    }
    EXPECT_EQ(rig.output.str(), "Error .. DMA does not run\n");
    // This clock runs on through midnight, so it shows the true length of the check: one second,
    // with up to 30 ms over.
    EXPECT_GE(rig.host.Time().NowMicros(), 1'000'000) << start;
    EXPECT_LE(rig.host.Time().NowMicros(), 1'030'000) << start;
  }
}

TEST(DmaCaptureTest, TransferStartingJustAfterMidnightPassesTheCheck) {
  RigMachine rig(8'639'990);
  platform::RecordingPortIo scripted;
  // At 1 ms per count, 300 unmoved counts carry the clock past midnight, which is 100 ms away.
  // Then 8180 shows the transfer running after about 0.3 s, well inside the one second limit.
  std::vector<int> counts(300, 8191);
  counts.push_back(8180);
  // CountBytes takes a braced list only, so this vector is split into bytes here, again low byte
  // first.
  std::vector<uint8_t> bytes;
  for (int count : counts) {
    bytes.push_back(static_cast<uint8_t>(count & 0xFF));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
  }
  scripted.QueueAnswers(DmaCapture::kCountPort, bytes);
  scripted.SetStandingAnswer(0x22C, 0x00);
  SlowCountPorts ports(scripted, rig.host.Stepped());
  platform::PhysicalMemory memory;
  FakeHalfWaitServices services;
  SoundCard card{ports, rig.machine};
  DmaCapture capture{ports, card, rig.machine, memory, services};
  card.SetPorts(0x220);
  capture.StartCapture();
  EXPECT_TRUE(rig.output.str().empty());
}

}  // namespace
}  // namespace talven::capture
