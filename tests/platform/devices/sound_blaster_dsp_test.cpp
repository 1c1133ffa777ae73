/*
 * Drives the emulated card through port reads and writes on a rig machine and checks what a
 * program of the time would see. A card without an audio source leaves its ports floating at 0xFF,
 * so the tests that expect answers attach a tone first. A reset pulse then yields the ready byte,
 * and commands go to base + 0xC, one byte per write.
 */
#include "platform/devices/sound_blaster_dsp.h"

#include <gtest/gtest.h>

#include "audio/audio_generators.h"
#include "support/capture_rig.h"

namespace talven::platform {
namespace {

using capture_testing::RigMachine;

// The reset takes both writes, 1 and then 0; with base 0x220 they go to port 0x226.
void ResetPulse(PortBus& bus, uint16_t base) {
  bus.Out(base + 6, 1);
  bus.Out(base + 6, 0);
}

TEST(SoundBlasterDspTest, WithoutInputTheCardIsAbsent) {
  RigMachine rig;
  PortBus& bus = rig.machine.Ports();
  ResetPulse(bus, 0x220);
  EXPECT_EQ(bus.In(0x22A), 0xFF);
  EXPECT_EQ(bus.In(0x22E), 0xFF);
  EXPECT_FALSE(rig.machine.SoundCard().Present());
}

TEST(SoundBlasterDspTest, ResetIsAnsweredWithAAAndTheStatusBit) {
  RigMachine rig;
  rig.machine.SoundCard().AttachSource(std::make_unique<ToneAudioSource>(800.0));
  PortBus& bus = rig.machine.Ports();
  EXPECT_EQ(bus.In(0x22E) & 0x80, 0);
  ResetPulse(bus, 0x220);
  EXPECT_EQ(bus.In(0x22E) & 0x80, 0x80);
  // Reading the data port takes the only waiting byte, which is why the status bit is clear on the
  // next line.
  EXPECT_EQ(bus.In(0x22A), 0xAA);
  EXPECT_EQ(bus.In(0x22E) & 0x80, 0);
  EXPECT_EQ(bus.In(0x22C) & 0x80, 0) << "always ready for a command";
}

TEST(SoundBlasterDspTest, MovesToAnotherBase) {
  RigMachine rig;
  rig.machine.SoundCard().AttachSource(std::make_unique<ToneAudioSource>(800.0));
  rig.machine.SoundCard().SetBasePort(0x240);
  ResetPulse(rig.machine.Ports(), 0x220);
  EXPECT_EQ(rig.machine.Ports().In(0x22A), 0xFF);
  ResetPulse(rig.machine.Ports(), 0x240);
  EXPECT_EQ(rig.machine.Ports().In(0x24A), 0xAA);
}

TEST(SoundBlasterDspTest, TimeConstantSetsTheRate) {
  // The rate is 1,000,000 / (256 - constant): 134 gives 1,000,000 / 122 = 8196.72 and 156 gives
  // 1,000,000 / 100.
  EXPECT_NEAR(SoundBlasterDsp::SampleRateHz(134), 8196.72, 0.01);
  EXPECT_DOUBLE_EQ(SoundBlasterDsp::SampleRateHz(156), 10000.0);
  RigMachine rig;
  SoundBlasterDsp& dsp = rig.machine.SoundCard();
  dsp.AttachSource(std::make_unique<ToneAudioSource>(800.0));
  rig.machine.Ports().Out(0x22C, 0x40);
  rig.machine.Ports().Out(0x22C, 156);
  EXPECT_DOUBLE_EQ(dsp.CurrentRateHz(), 10000.0);
}

TEST(SoundBlasterDspTest, AutoInitInputRunsUntilReset) {
  RigMachine rig;
  SoundBlasterDsp& dsp = rig.machine.SoundCard();
  dsp.AttachSource(std::make_unique<ToneAudioSource>(800.0));
  // No time constant is sent first, so the count below also pins the default rate: 819.67 samples
  // in 100 ms, of which only the 819 whole ones count.
  rig.machine.Ports().Out(0x22C, 0x2C);
  EXPECT_TRUE(dsp.Transferring());
  rig.host.Stepped().Advance(100'000);
  EXPECT_EQ(dsp.PendingBytes(rig.host.Time().NowMicros()), 819);  // 0.1 s at 8196.7 Hz
  ResetPulse(rig.machine.Ports(), 0x220);
  EXPECT_FALSE(dsp.Transferring());
  EXPECT_EQ(dsp.PendingBytes(rig.host.Time().NowMicros()), 0);
}

}  // namespace
}  // namespace talven::platform
