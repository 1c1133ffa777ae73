#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "host/headless/virtual_time_base.h"
#include "platform/host_link/host_link.h"

namespace talven::testing {

// A host on virtual time that a test looks on through: a hook on every service and on every wait for
// input, the speaker's tones, and a child program's hold on the screen, recorded.
class WatchedHost final : public platform::HostLink {
 public:
  static constexpr int kBeepHz = 1000;             // the program's beep, counted in `beeps`
  static constexpr int64_t kInputWaitUs = 10'000;  // time that passes on a wait for input

  explicit WatchedHost(platform::DosDateTime start = {2026, 12, 16, 3, 12, 0, 0, 0}) : time(start) {}

  platform::TimeBase& Time() override { return time; }
  void Service() override {
    ++service_calls;
    if (child_running) ++service_calls_while_child_runs;
    if (on_service) on_service();
  }
  void WaitForInput() override {
    if (on_input_wait) on_input_wait();
    time.Advance(kInputWaitUs);
  }
  void SetSpeakerTone(int frequency_hz) override {
    if (frequency_hz == kBeepHz) ++beeps;
    speaker_hz = frequency_hz;
  }
  void ChildProgramRunning(bool running) override {
    child_running = running;
    child_changes.push_back(running);
  }

  host::VirtualTimeBase time;
  std::function<void()> on_service;
  std::function<void()> on_input_wait;
  int beeps = 0;
  int speaker_hz = 0;
  int service_calls = 0;
  int service_calls_while_child_runs = 0;
  bool child_running = false;
  std::vector<bool> child_changes;
};

}  // namespace talven::testing
