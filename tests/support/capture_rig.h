#pragma once
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/half_wait_services.h"
#include "display/waterfall_geometry.h"
#include "platform/host_link/host_link.h"
#include "platform/host_link/program_exit.h"
#include "platform/machine/machine.h"
#include "platform/time/clock.h"
#include "support/throwing_exit.h"

namespace talven::capture_testing {

// Time that moves only when someone waits (or the test advances it). Whoever simulates a device
// thread hooks in to deliver what would have arrived by the new time.
class SteppedTimeBase final : public platform::TimeBase {
 public:
  // Wall clock at time 0, as hundredths since midnight.
  explicit SteppedTimeBase(int32_t start_hundredths = 12 * 360000) : start_hundredths_(start_hundredths) {}

  int64_t NowMicros() override { return now_us_; }
  void WaitUntilMicros(int64_t deadline_us) override {
    if (deadline_us > now_us_) MoveTo(deadline_us);
  }
  platform::DosDateTime LocalNow() override;

  void Advance(int64_t duration_us) { MoveTo(now_us_ + duration_us); }
  void OnMove(std::function<void(int64_t)> hook) { on_move_ = std::move(hook); }
  int WaitCount() const { return wait_count_; }

 private:
  void MoveTo(int64_t time_us);

  int32_t start_hundredths_;
  int64_t now_us_ = 0;
  int wait_count_ = 0;
  std::function<void(int64_t)> on_move_;
};

class CountingHost final : public platform::HostLink {
 public:
  explicit CountingHost(int32_t start_hundredths = 12 * 360000) : time_(start_hundredths) {}
  platform::TimeBase& Time() override { return time_; }
  SteppedTimeBase& Stepped() { return time_; }
  void Service() override { ++service_count_; }
  void WaitForInput() override { time_.Advance(1000); }
  void SetSpeakerTone(int /*frequency_hz*/) override {}
  int ServiceCount() const { return service_count_; }

 private:
  SteppedTimeBase time_;
  int service_count_ = 0;
};

using talven::testing::ProgramEnded;
using talven::testing::ThrowingExit;

// A machine on stepped time whose standard output is kept.
struct RigMachine {
  explicit RigMachine(int32_t start_hundredths = 12 * 360000)
      : host(start_hundredths), machine(host, exit, output) {}
  CountingHost host;
  ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine;
};

// Records what WaitForHalf asks of the rest of the program; the pointer stays where the test puts it
// unless moved.
class FakeHalfWaitServices final : public capture::HalfWaitServices {
 public:
  void ShowCpuTime() override { calls.push_back("ShowCpuTime"); }
  void ShowGain() override { calls.push_back("ShowGain"); }
  void PollPointer() override {
    ++poll_count;
    if (on_poll) on_poll();
  }
  int16_t PointerX() const override { return pointer_x; }
  int16_t PointerY() const override { return pointer_y; }
  uint16_t PointerButtons() const override { return pointer_buttons; }
  void SetPointerPosition(int16_t x, int16_t y) override {
    calls.push_back("SetPointerPosition " + std::to_string(x) + "," + std::to_string(y));
    pointer_x = x;
    pointer_y = y;
  }
  int16_t& ReadoutHoldoff() override { return readout_holdoff; }
  void ReadoutStep() override {
    ++readout_steps;
    readout_holdoff = readout_holdoff_after_step;
  }
  int GuardedScreenRow() const override { return display::kWaterfallTop + current_row - 1; }

  std::vector<std::string> calls;
  std::function<void()> on_poll;
  int poll_count = 0;
  int readout_steps = 0;
  int16_t pointer_x = 300;
  int16_t pointer_y = 5;
  uint16_t pointer_buttons = 0;
  int16_t readout_holdoff = 0;
  int16_t readout_holdoff_after_step = 0;
  int16_t current_row = 0;
};

// A byte that depends on its position in a stream, so a gap or a repeat anywhere shows.
inline uint8_t StreamByte(int64_t position) {
  uint64_t x = static_cast<uint64_t>(position) * 0x9E3779B97F4A7C15ULL;
  x ^= x >> 29;
  return static_cast<uint8_t>(x >> 17);
}

}  // namespace talven::capture_testing
