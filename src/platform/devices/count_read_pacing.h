#pragma once
#include <cstdint>
#include <optional>

#include "platform/devices/dma_device.h"
#include "platform/devices/pointer_buttons.h"
#include "platform/host_link/host_link.h"

namespace talven::platform {

// How far a read of the DMA channel's address or count moves the channel, paced for a program that
// polls the count (capture/README.md, "Pacing of the count register"):
//   - a reader that has been away (longer than kCloseGapUs) sees the true position;
//   - no move passes over the middle or the end of an auto-initialised pass (the points a double-
//     buffering program waits for) unless the reader has been away longer than kStepOverGapUs: a slow
//     poll pass never costs a half, a frame that overruns one does;
//   - a reader coming back from its own work serves the host at once, so what it drew is shown now;
//   - while the pointer is in use (a button down, or released less than kPointerActiveUs ago), poll
//     passes are what the program counts its readout hold-off in, so they come at the pace of the
//     PC it was made for: a reader that polls closely sees every value, one step per read, while it is
//     less than kFollowWindow bytes behind, and a caught-up reader sleeps until the next batch of
//     bytes is due;
//   - otherwise nothing depends on the number of passes: a caught-up reader sleeps through the host
//     until the middle or end of the pass is due, or until input or a window event arrives, and a
//     read moves to the true position (up to that stop). Live, the program thread then wakes about
//     twice per half; on virtual time a batch run makes a few passes per half instead of thousands.
// The controller asks it on every read that catches the channel up: BeginRead, then IdleRead for a channel
// that transfers nothing, or BytesToMove and, once they are moved, EndRead.
class CountReadPacing {
 public:
  static constexpr int64_t kCloseGapUs = 1'000;
  static constexpr int64_t kStepOverGapUs = 100'000;
  static constexpr int64_t kFollowWindow = 256;
  static constexpr int64_t kWakeBatch = 200;      // bytes a caught-up reader sleeps for (about 25 ms)
  static constexpr int64_t kMaxSleepUs = 40'000;  // a caught-up read never sleeps longer at a time
  static constexpr int64_t kMaxStalledReadUs = 1'000'000;  // nor waits longer for a byte in all
  static constexpr int64_t kMaxStopSleepUs = 600'000;      // longer than a half, at any rate the card has
  static constexpr int64_t kServiceIntervalUs = 4'000;
  // Longer than the readout hold-off of 5000 passes takes at one pass per byte (0.61 s).
  static constexpr int64_t kPointerActiveUs = 1'000'000;

  // A read as it begins: when, and how long the reader was away since its last read ended.
  struct Read {
    int64_t now_us;
    int64_t gap_us;
  };

  // `pointer` is the mouse whose buttons tell whether poll passes matter; without one they always do.
  explicit CountReadPacing(HostLink& host, const PointerButtons* pointer = nullptr)
      : host_(host), pointer_(pointer) {}

  // Serves the host when the reader comes back from elsewhere or a service is due.
  Read BeginRead();
  // A read of a channel that transfers nothing: a short sleep, so a polling reader does not spin.
  void IdleRead(int64_t now_us);
  // The bytes a read of a transferring channel moves it by, `to_next_stop` bytes before the middle or
  // end of the pass; `stop_reached`: the channel has reached one since it was programmed. A caught-up
  // reader sleeps here until the device has bytes.
  int64_t BytesToMove(const Read& read, DmaDevice& device, int64_t to_next_stop, bool stop_reached);
  // The bytes are moved: the reader's absence counts from now.
  void EndRead();

 private:
  bool PointerInUse(int64_t now_us);
  // Sleeps until at least one byte is pending (or the device gives no sign of any); returns them.
  int64_t SleepForBytes(DmaDevice& device, int64_t now_us, int64_t to_next_stop, bool pointer_in_use);

  HostLink& host_;
  const PointerButtons* pointer_;
  int64_t last_read_end_us_ = 0;
  int64_t last_service_us_ = 0;
  std::optional<int64_t> pointer_seen_us_;  // when a button was last seen down
};

}  // namespace talven::platform
