#pragma once
#include <cstdint>
#include <limits>

namespace talven::host {

// When the capture's event thread should next read the server's messages, so that it wakes about
// twice for each stretch of samples the program waits for (a half of its ring) however small the
// packets the server sends, and yet reads the packet that completes the stretch as it comes.
// Positions are counts of samples delivered, in the live source's numbering; times are steady-clock
// microseconds. Every method is called with the connection's lock held.
//   - The program says which count it waits for (Want). Until it has said, every packet is read as it
//     comes. Once the count is in, the thread expects the next one a step as long as the last further
//     on (a half, typically), so it sleeps through the stretch without being told again.
//   - The earliest-arrival line (when each sample could have come in at the soonest, from the reads
//     that came soonest after their samples) tells when the awaited block's last sample can first
//     come in; the thread sleeps until kLeadUs before then and reads everything in one go, then each
//     packet as it comes until the block is in.
//   - Packets read in one go are stamped with when they came in at the soonest (on the line), not
//     when they were read, so the live source's clock follows the device, not the reads.
class PulseReadPacing {
 public:
  static constexpr double kLeadUs = 1'000.0;
  // The longest the thread leaves the server's messages unread, whatever is awaited: well inside
  // what the socket and the server hold for a stream.
  static constexpr double kMaxPaceUs = 500'000.0;
  // How fast the earliest-arrival line may move later, following a sound card slower than its rate;
  // far more than any card's drift, and little beside kLeadUs over a half.
  static constexpr double kLineRelaxPerSecond = 0.0005;
  static constexpr int64_t kNothing = std::numeric_limits<int64_t>::min();

  PulseReadPacing(double rate_hz, int64_t block_samples) : rate_hz_(rate_hz), block_samples_(block_samples) {}

  // A new run of the stream: `base` is the count delivered before its first sample.
  void Restart(int64_t base);
  // The program waits for `count` samples delivered, `delivered` of them being in; true when the
  // thread, sleeping until it expects another count, would read them late and must look now.
  bool Want(int64_t count, int64_t delivered);
  // When the packet ending `received` samples into the run, read at `now_us`, could have come in.
  double StampUs(double now_us, int64_t received) const;
  // After a read that brought the run to `received` samples (`delivered` of them handed on in whole
  // blocks): the time before which the thread need not look again; at or before now_us, it reads
  // each packet as it comes.
  double Read(double now_us, int64_t received, int64_t delivered);
  // Whether the program should be woken now that `delivered` samples are in (once per count).
  bool ShouldWake(int64_t delivered);

 private:
  int64_t Target(int64_t delivered);

  double rate_hz_;
  int64_t block_samples_;
  int64_t base_ = 0;
  int64_t wanted_ = kNothing;
  int64_t step_ = 0;                 // between the last two counts wanted
  int64_t paced_target_ = kNothing;  // the count the thread sleeps towards; kNothing: not sleeping
  int64_t wake_at_ = kNothing;       // the count to wake the program at, once in
  bool has_line_ = false;
  double line_us_ = 0.0;  // when sample 0 of the run could have come in
  double last_read_us_ = 0.0;
};

}  // namespace talven::host
