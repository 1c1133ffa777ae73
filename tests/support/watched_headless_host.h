#pragma once
#include <functional>

#include "host/headless/headless_host.h"
#include "platform/host_link/host_link.h"

namespace talven::testing {

// The headless host, with the test looking on when the program waits for a key or sounds the speaker.
// Time passes only when the program lets it: a wait for a key does not move it.
class WatchedHeadlessHost final : public platform::HostLink {
 public:
  explicit WatchedHeadlessHost(platform::DosDateTime start) : headless(start) {}
  platform::TimeBase& Time() override { return headless.Time(); }
  void Service() override {}
  void WaitForInput() override {
    if (on_key_wait) on_key_wait();
  }
  void SetSpeakerTone(int frequency_hz) override {
    headless.SetSpeakerTone(frequency_hz);
    if (on_tone) on_tone(frequency_hz);
  }

  host::HeadlessHost headless;
  std::function<void()> on_key_wait;
  std::function<void(int)> on_tone;
};

}  // namespace talven::testing
