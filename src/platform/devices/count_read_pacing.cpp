#include "platform/devices/count_read_pacing.h"

#include <algorithm>

namespace talven::platform {

namespace {
constexpr int64_t kIdleSleepUs = 1'000;
constexpr int64_t kMinSleepUs = 200;
}  // namespace

CountReadPacing::Read CountReadPacing::BeginRead() {
  TimeBase& time = host_.Time();
  int64_t now_us = time.NowMicros();
  const int64_t gap_us = now_us - last_read_end_us_;
  if (gap_us > kCloseGapUs || now_us - last_service_us_ >= kServiceIntervalUs) {
    host_.Service();
    last_service_us_ = now_us;
    now_us = time.NowMicros();
  }
  return {now_us, gap_us};
}

void CountReadPacing::IdleRead(int64_t now_us) {
  host_.Time().WaitUntilMicros(now_us + kIdleSleepUs);
  EndRead();
}

void CountReadPacing::EndRead() { last_read_end_us_ = host_.Time().NowMicros(); }

bool CountReadPacing::PointerInUse(int64_t now_us) {
  if (pointer_ == nullptr) return true;
  if (pointer_->AnyButtonHeld()) pointer_seen_us_ = now_us;
  return pointer_seen_us_ && now_us - *pointer_seen_us_ < kPointerActiveUs;
}

int64_t CountReadPacing::BytesToMove(const Read& read, DmaDevice& device, int64_t to_next_stop,
                                     bool stop_reached) {
  // Until the channel has reached a stop since it was programmed, the reader may be one that checks
  // the transfer starts (any value may matter), not one waiting for halves.
  const bool pointer_in_use = PointerInUse(read.now_us) || !stop_reached;
  const int64_t pending = device.PendingBytes(read.now_us);
  if (pending == 0) {
    // The read returns a moved count, so a reader that had just seen a pass's middle does not see it
    // again as if another half were done; moved by one byte, so that a reader starting its wait at the
    // stop it saw last (no time has passed on a virtual clock) reads the next value, not the next stop.
    return std::min<int64_t>(SleepForBytes(device, read.now_us, to_next_stop, pointer_in_use), 1);
  }
  if (pointer_in_use && read.gap_us <= kCloseGapUs && pending <= kFollowWindow) return 1;
  if (read.gap_us <= kStepOverGapUs) return std::min(pending, to_next_stop);
  return pending;
}

int64_t CountReadPacing::SleepForBytes(DmaDevice& device, int64_t now_us, int64_t to_next_stop,
                                       bool pointer_in_use) {
  TimeBase& time = host_.Time();
  // Wake when a pass's middle or end is due, so the reader sees it on time and the next CpuTime starts
  // from there; while passes matter, also after every batch of bytes. A live device's buffer may come
  // later than expected: the sleep then goes on in short steps.
  int64_t batch = pointer_in_use ? std::min(kWakeBatch, to_next_stop) : to_next_stop;
  const int64_t max_sleep_us = pointer_in_use ? kMaxSleepUs : kMaxStopSleepUs;
  const int64_t give_up_us = now_us + kMaxStalledReadUs;
  int64_t pending = 0;
  while (pending == 0) {
    const auto wake_us = device.TimeWhenPending(batch);
    // Without an estimate (a live device not yet followed) the sleep is a short one.
    int64_t deadline_us = now_us + kMaxSleepUs;
    if (wake_us) deadline_us = std::clamp(*wake_us, now_us + kMinSleepUs, now_us + max_sleep_us);
    host_.SleepUntil(deadline_us);
    last_service_us_ = time.NowMicros();
    now_us = last_service_us_;
    pending = device.PendingBytes(now_us);
    if (pending > 0 || !wake_us || now_us >= give_up_us) break;
    batch = 1;
  }
  return pending;
}

}  // namespace talven::platform
