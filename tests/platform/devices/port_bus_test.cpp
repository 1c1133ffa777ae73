/*
 * Checks the port bus, the recorder that wraps it and the emulated physical memory. Ports and
 * addresses work alike here: a device or buffer is reached only while the handle from Register,
 * Map or MapAt holds it, and a read that finds nobody gives 0xFF.
 */
#include "platform/devices/port_bus.h"

#include <gtest/gtest.h>

#include "platform/devices/physical_memory.h"
#include "support/recording_port_io.h"

namespace talven::platform {
namespace {

// A read adds the port's low four bits to the stored value, so the result tells both the device
// and the port: 0x40 read at 0x22A gives 0x4A.
class Latch final : public PortDevice {
 public:
  uint8_t PortIn(uint16_t port) override { return static_cast<uint8_t>(value + (port & 0x0F)); }
  void PortOut(uint16_t /*port*/, uint8_t written) override { value = written; }
  uint8_t value = 0x10;
};

TEST(PortBusTest, UnclaimedPortsReadFFAndIgnoreWrites) {
  PortBus bus;
  bus.Out(0x300, 0x12);
  EXPECT_EQ(bus.In(0x300), 0xFF);
}

TEST(PortBusTest, RangeGoesToItsDeviceUntilTheRegistrationEnds) {
  PortBus bus;
  Latch latch;
  {
    // The range covers 0x220 to 0x22F; the reads at 0x21F and 0x230 test both edges. The inner
    // block ends the registration.
    PortRegistration registration = bus.Register(0x220, 0x10, latch);
    bus.Out(0x22C, 0x40);
    EXPECT_EQ(latch.value, 0x40);
    EXPECT_EQ(bus.In(0x22A), 0x4A);
    EXPECT_EQ(bus.In(0x230), 0xFF);
    EXPECT_EQ(bus.In(0x21F), 0xFF);
  }
  EXPECT_EQ(bus.In(0x22A), 0xFF);
}

TEST(PortBusTest, LaterRegistrationShadowsAndMovedRegistrationsStayValid) {
  PortBus bus;
  Latch first;
  Latch second;
  second.value = 0x50;
  PortRegistration a = bus.Register(0x00, 0x10, first);
  PortRegistration b = bus.Register(0x08, 0x01, second);
  EXPECT_EQ(bus.In(0x08), 0x58);
  EXPECT_EQ(bus.In(0x07), 0x17);
  // Releasing the moved handle uncovers the first latch again: 0x10 + 8 = 0x18.
  PortRegistration moved = std::move(b);
  moved.Release();
  EXPECT_EQ(bus.In(0x08), 0x18);
}

TEST(RecordingPortIoTest, AnswersFromQueueThenStandingThenForwarded) {
  PortBus bus;
  Latch latch;
  PortRegistration registration = bus.Register(0x220, 0x10, latch);
  RecordingPortIo ports(bus);
  ports.QueueAnswers(0x22E, {0x01, 0x02});
  ports.SetStandingAnswer(0x22E, 0x80);
  EXPECT_EQ(ports.In(0x22E), 0x01);
  EXPECT_EQ(ports.In(0x22E), 0x02);
  EXPECT_EQ(ports.In(0x22E), 0x80);
  EXPECT_EQ(ports.In(0x22A), 0x1A);
  ports.Out(0x226, 0x01);
  EXPECT_EQ(latch.value, 0x01);
  // Four reads and one write: answers that never reached the bus are recorded too.
  ASSERT_EQ(ports.Accesses().size(), 5u);
  EXPECT_EQ(ToString(ports.Accesses()[4]), "out 226 <- 01");
  EXPECT_EQ(ToString(ports.Accesses()[3]), "in 22A -> 1A");
}

TEST(PhysicalMemoryTest, WritesLandInWhicheverBufferHoldsTheAddress) {
  PhysicalMemory memory(0x10000);
  std::array<uint8_t, 16> low{};
  std::array<uint8_t, 16> high{};
  MemoryMapping low_mapping = memory.Map(low);
  MemoryMapping high_mapping = memory.MapAt(high, 0x20000);
  EXPECT_EQ(low_mapping.Address(), 0x10000u);
  const std::array<uint8_t, 4> bytes{1, 2, 3, 4};
  memory.Write(0x1000E, bytes);  // the last two fall outside every buffer
  EXPECT_EQ(low[14], 1);
  EXPECT_EQ(low[15], 2);
  memory.Write(0x20000, bytes);
  EXPECT_EQ(high[3], 4);
  EXPECT_EQ(memory.Read(0x20001), 2);
  EXPECT_EQ(memory.Read(0x30000), 0xFF);
  high_mapping.Release();
  EXPECT_EQ(memory.Read(0x20001), 0xFF);
}

TEST(PhysicalMemoryTest, FirstBufferSitsBelowAPageBoundarySoTheRingMustMove) {
  PhysicalMemory memory;
  std::array<uint8_t, 16384> buffer{};
  MemoryMapping mapping = memory.Map(buffer);
  // Only the first 4096 of the 16384 bytes lie below the 64 KB boundary, so the buffer crosses it.
  EXPECT_EQ(0x10000 - mapping.Address() % 0x10000, 4096u);
}

}  // namespace
}  // namespace talven::platform
