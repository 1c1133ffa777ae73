#include "platform/devices/dma_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/capture_rig.h"

namespace talven::platform {
namespace {

using capture_testing::CountingHost;
using capture_testing::StreamByte;

// A device with a scripted number of bytes ready; bytes tell their position.
class ScriptedDevice final : public DmaDevice {
 public:
  int64_t PendingBytes(int64_t /*now_us*/) override { return ready - taken; }
  std::optional<int64_t> TimeWhenPending(int64_t /*count*/) override { return std::nullopt; }
  void TakeBytes(std::span<uint8_t> out) override {
    for (uint8_t& byte : out) byte = StreamByte(taken++);
  }
  void DiscardBytes(int64_t count) override { taken += count; }
  int64_t ready = 0;
  int64_t taken = 0;
};

struct Channel {
  Channel() { dma.AttachDevice(&device); }
  void Program(uint32_t address, uint16_t count, uint8_t mode) {
    bus.Out(0x0A, 0x05);
    bus.Out(0x83, static_cast<uint8_t>(address >> 16));
    bus.Out(0x0C, 0);
    bus.Out(0x02, static_cast<uint8_t>(address));
    bus.Out(0x02, static_cast<uint8_t>(address >> 8));
    bus.Out(0x03, static_cast<uint8_t>(count));
    bus.Out(0x03, static_cast<uint8_t>(count >> 8));
    bus.Out(0x0B, mode);
    bus.Out(0x0A, 0x01);
  }
  uint16_t ReadCount() {
    const uint8_t low = bus.In(0x03);
    return static_cast<uint16_t>(bus.In(0x03) << 8 | low);
  }
  CountingHost host;
  PortBus bus;
  PhysicalMemory memory;
  std::vector<uint8_t> ring = std::vector<uint8_t>(8192);
  MemoryMapping mapping = memory.MapAt(ring, 0x31000);
  DmaController dma{host, memory, bus};
  ScriptedDevice device;
};

TEST(DmaControllerTest, RegistersReadBackThroughTheFlipFlop) {
  Channel channel;
  channel.Program(0x31000, 8191, 0x55);
  EXPECT_EQ(channel.bus.In(0x83), 0x03);
  channel.bus.Out(0x0C, 0);
  EXPECT_EQ(channel.bus.In(0x02), 0x00);
  EXPECT_EQ(channel.bus.In(0x02), 0x10);
  EXPECT_EQ(channel.ReadCount(), 8191);
  EXPECT_FALSE(channel.dma.Masked());
}

TEST(DmaControllerTest, ReaderAwayLongSeesTheTruePositionAndTheRingHoldsIt) {
  Channel channel;
  channel.Program(0x31000, 8191, 0x55);
  channel.host.Stepped().Advance(50'000);
  channel.device.ready = 3000;
  EXPECT_EQ(channel.ReadCount(), 8191 - 3000);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(channel.ring[i], StreamByte(i)) << i;
}

TEST(DmaControllerTest, CloseReaderSeesEveryValueAndTheEndOfAPassIsNeverSteppedOver) {
  Channel channel;
  channel.Program(0x31000, 8191, 0x55);
  channel.device.ready = 100;
  // Polling closely: one step per read.
  for (int expected = 8190; expected > 8091; --expected) ASSERT_EQ(channel.ReadCount(), expected);
  // A reader gone for 20 ms, with the device far past the middle of the pass: it stops at the middle.
  channel.device.ready = 5000;
  channel.host.Stepped().Advance(20'000);
  EXPECT_EQ(channel.ReadCount(), 4095);
  // Gone for longer than a poll pass can take: the true position, past the end of the pass.
  channel.device.ready = 8192 + 100;
  channel.host.Stepped().Advance(200'000);
  EXPECT_EQ(channel.ReadCount(), 8191 - 100);
  EXPECT_EQ(channel.ring[99], StreamByte(8192 + 99));
  EXPECT_EQ(channel.ring[100], StreamByte(100));
}

// A device whose next bytes come later than it said they would, as a live buffer sometimes does.
class LateDevice final : public DmaDevice {
 public:
  int64_t PendingBytes(int64_t now_us) override {
    return std::max<int64_t>(0, (now_us >= late_bytes_at_us ? ready : on_time) - taken);
  }
  std::optional<int64_t> TimeWhenPending(int64_t /*count*/) override { return promised_us; }
  void TakeBytes(std::span<uint8_t> out) override {
    for (uint8_t& byte : out) byte = StreamByte(taken++);
  }
  void DiscardBytes(int64_t count) override { taken += count; }
  int64_t on_time = 4096;  // bytes there from the start
  int64_t ready = 4096 + 256;
  int64_t promised_us = 1'000;
  int64_t late_bytes_at_us = 30'000;
  int64_t taken = 0;
};

TEST(DmaControllerTest, CaughtUpReaderGetsAMovedCountEvenWhenTheBytesComeLate) {
  Channel channel;
  LateDevice late;
  channel.dma.AttachDevice(&late);
  channel.Program(0x31000, 8191, 0x55);
  channel.host.Stepped().Advance(20'000);  // away: the true position, the middle of the pass
  ASSERT_EQ(channel.ReadCount(), 4095);
  // The program's frame takes no time at all here; the next read must not show the middle again.
  EXPECT_EQ(channel.ReadCount(), 4094);
  EXPECT_GE(channel.host.Stepped().NowMicros(), late.late_bytes_at_us);
  EXPECT_EQ(channel.ring[4096], StreamByte(4096));
}

TEST(DmaControllerTest, LongAbsenceWritesOnlyTheLastPass) {
  Channel channel;
  channel.Program(0x31000, 8191, 0x55);
  channel.host.Stepped().Advance(5'000'000);
  channel.device.ready = 10 * 8192 + 1234;
  EXPECT_EQ(channel.ReadCount(), 8191 - 1234);
  EXPECT_EQ(channel.device.taken, 10 * 8192 + 1234);
  for (int i = 0; i < 8192; ++i) {
    const int64_t position = i < 1234 ? 10 * 8192 + i : 9 * 8192 + i;
    ASSERT_EQ(channel.ring[i], StreamByte(position)) << i;
  }
}

TEST(DmaControllerTest, MaskedChannelDropsWhatTheDeviceHasAndSleepsPerRead) {
  Channel channel;
  channel.Program(0x31000, 8191, 0x55);
  channel.bus.Out(0x0A, 0x05);
  channel.device.ready = 500;
  const int64_t before_us = channel.host.Time().NowMicros();
  EXPECT_EQ(channel.ReadCount(), 8191);
  EXPECT_EQ(channel.device.taken, 500);
  EXPECT_GT(channel.host.Time().NowMicros(), before_us) << "an unchanging count is never a busy loop";
}

TEST(DmaControllerTest, SingleCycleTransferMasksItselfAtTerminalCount) {
  Channel channel;
  channel.Program(0x31000, 99, 0x45);
  channel.host.Stepped().Advance(200'000);
  channel.device.ready = 150;
  EXPECT_EQ(channel.ReadCount(), 0xFFFF);
  EXPECT_TRUE(channel.dma.Masked());
  EXPECT_EQ(channel.ring[99], StreamByte(99));
  EXPECT_EQ(channel.ring[100], 0);
}

}  // namespace
}  // namespace talven::platform
