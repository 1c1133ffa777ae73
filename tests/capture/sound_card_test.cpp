/*
 * Checks how the card is found, waited for and stopped, mostly by comparing the whole list of port
 * accesses. A probe resets the DSP at a base address, polls the read status and takes one byte,
 * where 0xAA means a card; the bases run from 0x210 to 0x260 in steps of 0x10. The answers come
 * from the emulated machine or from a script, and small helpers build the expected list. The end
 * of the program arrives as a ProgramEnded exception, so a test can go on to check the exit code
 * and the text.
 */
#include "capture/sound_card.h"

#include <gtest/gtest.h>

#include "audio/audio_generators.h"
#include "support/capture_rig.h"
#include "support/recording_port_io.h"

namespace talven::capture {
namespace {

using capture_testing::ProgramEnded;
using capture_testing::RigMachine;
using platform::PortAccess;
using Kind = PortAccess::Kind;

PortAccess In(uint16_t port, uint8_t value) { return {Kind::kIn, port, value}; }
PortAccess Out(uint16_t port, uint8_t value) { return {Kind::kOut, port, value}; }

// The four reads between raising and lowering the reset take bus time and so hold it up for a
// while. Their number is part of the expected order.
void AppendReset(std::vector<PortAccess>& expected, uint16_t base, uint8_t reset_reads) {
  expected.push_back(Out(base + 6, 1));
  for (int i = 0; i < 4; ++i) expected.push_back(In(base + 6, reset_reads));
  expected.push_back(Out(base + 6, 0));
}

// A probe at a base where the status shows a byte at once: reset, one status poll (two reads), data.
void AppendQuickProbe(std::vector<PortAccess>& expected, uint16_t base, uint8_t status, uint8_t data) {
  AppendReset(expected, base, 0xFF);
  // A set top bit means that a byte is waiting. An empty bus reads 0xFF and so looks ready at
  // once, which leaves the data byte to tell a card from nothing.
  expected.push_back(In(base + 0xE, status));
  expected.push_back(In(base + 0xE, status));
  expected.push_back(In(base + 0xA, data));
}

// One line per access, so that a failed comparison shows as a readable difference in text.
std::string Describe(const std::vector<PortAccess>& accesses) {
  std::string text;
  for (const PortAccess& access : accesses) text += platform::ToString(access) + "\n";
  return text;
}

struct EmulatedCard {
  EmulatedCard() {
    // The machine has a sound card only once an input is attached.
    rig.machine.SoundCard().AttachSource(std::make_unique<platform::ToneAudioSource>(1000.0));
  }
  RigMachine rig;
  platform::RecordingPortIo ports{rig.machine.Ports()};
  SoundCard card{ports, rig.machine};
};

TEST(SoundCardTest, CardAt220IsFoundAfterOneFailedProbeAt210) {
  EmulatedCard emulated;
  emulated.card.DetectSoundCard();

  std::vector<PortAccess> expected;
  AppendQuickProbe(expected, 0x210, 0xFF, 0xFF);  // nothing there: the bus reads 0xFF
  AppendQuickProbe(expected, 0x220, 0xFF, 0xAA);
  EXPECT_EQ(Describe(emulated.ports.Accesses()), Describe(expected));
  EXPECT_EQ(emulated.card.SbBasePort(), 0x220);
  // The four ports lie at fixed distances from the base: 6, 0xA, 0xC and 0xE.
  EXPECT_EQ(emulated.card.DspResetPort(), 0x226);
  EXPECT_EQ(emulated.card.DspReadPort(), 0x22A);
  EXPECT_EQ(emulated.card.DspWritePort(), 0x22C);
  EXPECT_EQ(emulated.card.DspReadStatusPort(), 0x22E);
}

TEST(SoundCardTest, CardAt260IsFoundOnTheSixthProbe) {
  EmulatedCard emulated;
  emulated.rig.machine.SoundCard().SetBasePort(0x260);
  emulated.card.DetectSoundCard();
  EXPECT_EQ(emulated.card.SbBasePort(), 0x260);
  EXPECT_EQ(emulated.card.DspReadStatusPort(), 0x26E);
  int resets = 0;
  for (const PortAccess& access : emulated.ports.Accesses()) {
    // A 1 is written only to raise the reset, so this counts the probes: 0x210 to 0x260 make six.
    if (access.kind == Kind::kOut && access.value == 1) ++resets;
  }
  EXPECT_EQ(resets, 6);
}

TEST(SoundCardTest, NoCardMakesSixProbesAndEndsTheProgram) {
  RigMachine rig;  // no input: the card is absent
  platform::RecordingPortIo ports{rig.machine.Ports()};
  SoundCard card{ports, rig.machine};
  try {
    card.DetectSoundCard();
    FAIL() << "the program went on";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  std::vector<PortAccess> expected;
  // The last base is included. At each one the data byte is 0xFF, not 0xAA, so the search moves
  // on.
  for (uint16_t base = 0x210; base <= 0x260; base += 0x10) AppendQuickProbe(expected, base, 0xFF, 0xFF);
  EXPECT_EQ(Describe(ports.Accesses()), Describe(expected));
  EXPECT_EQ(rig.output.str(), "Sound Blaster not found!\n");
}

TEST(SoundCardTest, StatusThatNeverShowsAByteIsPolledAHundredTimesPerBase) {
  RigMachine rig;
  platform::RecordingPortIo ports;
  // With the top bit clear no byte ever shows, so each probe runs to its poll limit.
  for (uint16_t base = 0x210; base <= 0x260; base += 0x10) ports.SetStandingAnswer(base + 0xE, 0x00);
  SoundCard card{ports, rig.machine};
  EXPECT_THROW(card.DetectSoundCard(), ProgramEnded);
  // A hundred polls of two reads each.
  EXPECT_EQ(ports.AccessesTo({0x21E}).size(), 200u);
  EXPECT_EQ(ports.AccessesTo({0x26E}).size(), 200u);
  EXPECT_TRUE(ports.AccessesTo({0x27E, 0x276}).empty()) << "0x270 is never probed";
}

TEST(SoundCardTest, OtherAnswerThanAAMeansNoCardAtThatBase) {
  RigMachine rig;
  platform::RecordingPortIo ports;
  ports.SetStandingAnswer(0x21A, 0x55);
  ports.SetStandingAnswer(0x23A, 0xAA);
  SoundCard card{ports, rig.machine};
  card.DetectSoundCard();
  EXPECT_EQ(card.SbBasePort(), 0x230);
  // A wrong byte rejects the base after a single read. Base 0x220 is passed over too, as its data
  // port is not set to answer 0xAA.
  EXPECT_EQ(ports.AccessesTo({0x21A}).size(), 1u);
}

TEST(SoundCardTest, WriteStatusBusyOnEveryReadEndsAfter101Polls) {
  RigMachine rig;
  platform::RecordingPortIo ports;
  // On the write port a set top bit means busy, the reverse of the read status, where it means
  // ready.
  ports.SetStandingAnswer(0x22C, 0x80);
  SoundCard card{ports, rig.machine};
  card.SetPorts(0x220);
  try {
    card.WaitDspWriteReady();
    FAIL() << "the wait returned";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  // 101 polls of two reads each; SetPorts itself touches no port.
  EXPECT_EQ(ports.Accesses().size(), 202u);
  EXPECT_EQ(rig.output.str(), "WPORT not RDY\n");
}

TEST(SoundCardTest, WriteWaitReturnsOnTheHundredthPollButNotLater) {
  struct Case {
    int busy_polls;
    bool ready;
  };
  // After 99 busy polls the hundredth is ready, and the wait returns with 200 reads made. After
  // 100 busy polls the ready answer comes too late and the program ends.
  for (const Case& test_case : {Case{0, true}, Case{99, true}, Case{100, false}}) {
    RigMachine rig;
    platform::RecordingPortIo ports;
    std::vector<uint8_t> answers;
    // A busy poll looks ready on its first read and busy on its second, and the last poll has it
    // the other way round. A wait that went by the first read would return after one poll.
    for (int poll = 0; poll < test_case.busy_polls; ++poll) answers.insert(answers.end(), {0x00, 0xFF});
    answers.insert(answers.end(), {0xFF, 0x7F});  // the second read of a poll decides
    ports.QueueAnswers(0x22C, answers);
    SoundCard card{ports, rig.machine};
    card.SetPorts(0x220);
    if (test_case.ready) {
      card.WaitDspWriteReady();
      EXPECT_EQ(ports.Accesses().size(), static_cast<size_t>(2 * (test_case.busy_polls + 1)));
    } else {
      EXPECT_THROW(card.WaitDspWriteReady(), ProgramEnded) << test_case.busy_polls;
    }
  }
}

TEST(SoundCardTest, StopCaptureMasksChannelOneThenResetsTheDsp) {
  EmulatedCard emulated;
  emulated.card.DetectSoundCard();
  emulated.ports.ClearAccesses();
  emulated.card.StopCapture();
  // Masking comes first, so no transfer runs while the DSP is being reset. Unlike a probe, the
  // stop reads neither status nor data afterwards.
  std::vector<PortAccess> expected{Out(0x0A, 0x05)};
  AppendReset(expected, 0x220, 0xFF);
  EXPECT_EQ(Describe(emulated.ports.Accesses()), Describe(expected));
}

}  // namespace
}  // namespace talven::capture
