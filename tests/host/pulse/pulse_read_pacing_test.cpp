#include "host/pulse/pulse_read_pacing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talven::host {
namespace {

constexpr double kRateHz = 10000.0;  // 10 samples a millisecond keeps the times round
constexpr int64_t kBlock = 256;
constexpr int64_t kHalf = 4096;
constexpr double kUsPerSample = 1e6 / kRateHz;

// A stream whose sample 0 could come in at time 0, read at chosen moments.
struct Stream {
  PulseReadPacing pacing{kRateHz, kBlock};
  int64_t base = 1000;  // delivered before the run
  Stream() { pacing.Restart(base); }
  // Reads at `now_us` everything the server sent by then, in packets of `packet` samples.
  double ReadAt(double now_us, int64_t packet) {
    const auto sent = static_cast<int64_t>(now_us / kUsPerSample) / packet * packet;
    return pacing.Read(now_us, sent, base + sent / kBlock * kBlock);
  }
};

TEST(PulseReadPacing, ReadsEveryPacketUntilTheProgramSaysWhatItWaitsFor) {
  Stream stream;
  EXPECT_LE(stream.ReadAt(5'000.0, 40), 5'000.0);
}

// Whatever the packets, the thread sleeps until just before the awaited half's last block can come
// in, then reads packets as they come until it has, then sleeps through the next half unasked.
TEST(PulseReadPacing, SleepsUntilTheAwaitedCountCanComeInThenThroughTheNextHalf) {
  const double half_us = static_cast<double>(kHalf) * kUsPerSample;
  for (const int64_t packet : {40, 1024}) {
    SCOPED_TRACE(packet);
    Stream stream;
    const auto packet_us = static_cast<double>(packet) * kUsPerSample;
    stream.ReadAt(packet_us, packet);  // a prompt read: the line at time 0
    // The first half, then the second: now the step is known.
    stream.pacing.Want(stream.base + kHalf, stream.base);
    stream.ReadAt(half_us + packet_us, packet);
    EXPECT_TRUE(stream.pacing.ShouldWake(stream.base + kHalf));
    EXPECT_FALSE(stream.pacing.Want(stream.base + 2 * kHalf, stream.base + kHalf));
    // (The line relaxes by kLineRelaxPerSecond meanwhile.)
    EXPECT_NEAR(stream.ReadAt(half_us + packet_us + 5'000.0, packet), 2 * half_us - PulseReadPacing::kLeadUs,
                300.0);
    // Woken then: the half is not in yet, so packets are read as they come.
    const double early_us = 2 * half_us - 200.0;
    EXPECT_LE(stream.ReadAt(early_us, packet), early_us);
    EXPECT_FALSE(stream.pacing.ShouldWake(stream.base + 2 * kHalf - kBlock));
    // The packet holding its last sample: the program is woken, once, and the thread sleeps until
    // the next half, which the program has not asked for yet.
    const double in_us = std::ceil(2 * half_us / packet_us) * packet_us;
    EXPECT_NEAR(stream.ReadAt(in_us, packet), 3 * half_us - PulseReadPacing::kLeadUs, 1.0);
    EXPECT_TRUE(stream.pacing.ShouldWake(stream.base + 2 * kHalf));
    EXPECT_FALSE(stream.pacing.ShouldWake(stream.base + 2 * kHalf));
    // Asking for that needs no early look; asking for less does.
    EXPECT_FALSE(stream.pacing.Want(stream.base + 3 * kHalf, stream.base + 2 * kHalf));
    EXPECT_TRUE(stream.pacing.Want(stream.base + 2 * kHalf + 200, stream.base + 2 * kHalf));
  }
}

TEST(PulseReadPacing, NeverSleepsLongerThanTheServerCanHoldItsMessages) {
  Stream stream;
  stream.ReadAt(5'000.0, 40);
  stream.pacing.Want(stream.base + 64 * kHalf, stream.base);
  EXPECT_DOUBLE_EQ(stream.ReadAt(10'000.0, 40), 10'000.0 + PulseReadPacing::kMaxPaceUs);
}

// Blocks read in one go are stamped with when they could have come in, not with the read's time, so
// the sample clock sees the device's pace; a read that comes later than that keeps its own time.
TEST(PulseReadPacing, StampsBlocksReadInOneGoOnTheEarliestArrivalLine) {
  Stream stream;
  EXPECT_DOUBLE_EQ(stream.pacing.StampUs(5'000.0, kBlock), 5'000.0);  // no line yet
  stream.ReadAt(40 * kUsPerSample, 40);
  EXPECT_DOUBLE_EQ(stream.pacing.StampUs(400'000.0, kBlock), static_cast<double>(kBlock) * kUsPerSample);
  EXPECT_DOUBLE_EQ(stream.pacing.StampUs(400'000.0, 2 * kHalf), 400'000.0);
}

// A count the program finds in already never wakes it.
TEST(PulseReadPacing, WakesOnlyForACountThatWasAwaited) {
  Stream stream;
  EXPECT_FALSE(stream.pacing.Want(stream.base + kBlock, stream.base + kBlock));
  EXPECT_FALSE(stream.pacing.ShouldWake(stream.base + 2 * kBlock));
}

}  // namespace
}  // namespace talven::host
