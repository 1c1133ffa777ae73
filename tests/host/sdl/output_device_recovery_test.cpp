// The speaker's output device through a sound server that goes away and comes back.
#include "host/sdl/output_device_recovery.h"

#include <gtest/gtest.h>

namespace talven::host {
namespace {

constexpr int64_t kMs = 1'000;

// An output device whose server can be stopped and started; a stopped server breaks the open
// device for good, as a real one does.
class FakeOutput final : public OutputDeviceRecovery::Device {
 public:
  bool OpenDevice() override {
    ++opens;
    open = server_up;
    return open;
  }
  void CloseDevice() override {
    ++closes;
    open = false;
    broken = false;
  }
  bool DeviceLost() override { return open && broken; }
  void StopServer() {
    server_up = false;
    broken = open;
  }

  bool server_up = true;
  bool open = false;
  bool broken = false;
  int opens = 0;
  int closes = 0;
};

TEST(OutputDeviceRecoveryTest, OpensAtTheFirstToneAndNeverWithoutAServerThere) {
  struct Case {
    bool server_up;
    bool open;
    int opens_after_three_tones;
  };
  for (const Case c : {Case{true, true, 1}, Case{false, false, 1}}) {
    FakeOutput device;
    device.server_up = c.server_up;
    OutputDeviceRecovery recovery(device);
    recovery.Watch(0);
    EXPECT_EQ(device.opens, 0) << "nothing is opened before a tone";
    for (int tone = 0; tone < 3; ++tone) {
      EXPECT_EQ(recovery.ToneWanted(tone * 5'000 * kMs), c.open);
      recovery.Watch(tone * 5'000 * kMs + 3'000 * kMs);
    }
    // A machine without an output at the first tone stays silent, as it always was.
    EXPECT_EQ(device.opens, c.opens_after_three_tones);
  }
}

// The server goes away while the speaker is open, with or without a tone sounding, and comes back:
// the lost device is closed within a look's interval, opened again every 2 s while the server is
// away, and open once it is back, without a tone having to ask.
TEST(OutputDeviceRecoveryTest, ALostDeviceIsClosedAndOpenedAgainEveryTwoSecondsUntilItIsBack) {
  FakeOutput device;
  OutputDeviceRecovery recovery(device);
  ASSERT_TRUE(recovery.ToneWanted(0));
  device.StopServer();
  int64_t now = 0;
  const auto run_until = [&](int64_t until) {
    for (; now <= until; now += 4 * kMs) recovery.Watch(now);
  };
  run_until(300 * kMs);
  EXPECT_EQ(device.closes, 1);
  EXPECT_FALSE(recovery.IsOpen());
  run_until(7'000 * kMs);
  EXPECT_EQ(device.opens, 1 + 3) << "attempts at about 2.3, 4.3 and 6.3 s";
  EXPECT_FALSE(recovery.ToneWanted(now)) << "no attempt is due: the tone stays silent";
  EXPECT_EQ(device.opens, 4);
  device.server_up = true;
  run_until(9'000 * kMs);
  EXPECT_TRUE(recovery.IsOpen());
  EXPECT_EQ(device.opens, 5);
  EXPECT_TRUE(recovery.ToneWanted(now));
  EXPECT_EQ(device.opens, 5);
}

// A tone that starts after the server restarted, before the device was looked at, finds it lost
// and opens it again at once.
TEST(OutputDeviceRecoveryTest, AToneFindsARestartTheWatchHasNotSeenYet) {
  FakeOutput device;
  OutputDeviceRecovery recovery(device);
  ASSERT_TRUE(recovery.ToneWanted(0));
  device.StopServer();
  device.server_up = true;
  EXPECT_TRUE(recovery.ToneWanted(100 * kMs));
  EXPECT_EQ(device.closes, 1);
  EXPECT_EQ(device.opens, 2);
}

}  // namespace
}  // namespace talven::host
