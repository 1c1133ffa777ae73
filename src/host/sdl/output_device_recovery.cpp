#include "host/sdl/output_device_recovery.h"

namespace talven::host {

bool OutputDeviceRecovery::ToneWanted(int64_t now_us) {
  switch (state_) {
    case State::kNotOpened:
      state_ = device_.OpenDevice() ? State::kOpen : State::kUnavailable;
      next_us_ = now_us + kCheckIntervalUs;
      break;
    case State::kOpen:
      // The server may have gone since the last look: a tone is worth a look of its own.
      if (device_.DeviceLost()) {
        MarkLost(now_us);
        Reopen(now_us);
      }
      break;
    case State::kLost:
      if (now_us >= next_us_) Reopen(now_us);
      break;
    case State::kUnavailable:
      break;
  }
  return state_ == State::kOpen;
}

void OutputDeviceRecovery::Watch(int64_t now_us) {
  if (now_us < next_us_) return;
  if (state_ == State::kOpen) {
    next_us_ = now_us + kCheckIntervalUs;
    if (device_.DeviceLost()) MarkLost(now_us);
  } else if (state_ == State::kLost) {
    Reopen(now_us);
  }
}

void OutputDeviceRecovery::Close() {
  if (state_ == State::kOpen) device_.CloseDevice();
  if (state_ != State::kUnavailable) state_ = State::kNotOpened;
}

void OutputDeviceRecovery::MarkLost(int64_t now_us) {
  device_.CloseDevice();
  state_ = State::kLost;
  // A server that has just gone is seldom back at once.
  next_us_ = now_us + kReopenIntervalUs;
}

void OutputDeviceRecovery::Reopen(int64_t now_us) {
  if (device_.OpenDevice()) {
    state_ = State::kOpen;
    next_us_ = now_us + kCheckIntervalUs;
  } else {
    state_ = State::kLost;
    next_us_ = now_us + kReopenIntervalUs;
  }
}

}  // namespace talven::host
