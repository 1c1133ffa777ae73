#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "host/headless/virtual_time_base.h"
#include "platform/host_link/host_link.h"

namespace talven::host {

// Runs the machine without a window, on virtual time. Input comes from whoever drives it (a script or a
// test) through the machine's keyboard and mouse; speaker tones are recorded.
class HeadlessHost final : public platform::HostLink {
 public:
  static constexpr int64_t kInputWaitUs = 10'000;

  explicit HeadlessHost(platform::DosDateTime start_time) : time_(start_time) {}

  platform::TimeBase& Time() override { return time_; }
  VirtualTimeBase& VirtualTime() { return time_; }
  void Service() override {}
  // A key wait with nothing to read: lets the driver feed more input, then lets time pass.
  void WaitForInput() override;
  // A polling wait for a key found none: lets the driver feed more input; the loop's own delay lets
  // time pass.
  void InputAwaited() override;
  void SetSpeakerTone(int frequency_hz) override;

  // Every speaker change: the tone (0 for silence) from a virtual time on.
  struct SpeakerEvent {
    int64_t time_us;
    int frequency_hz;
    bool operator==(const SpeakerEvent&) const = default;
  };
  int SpeakerHz() const { return speaker_hz_; }
  const std::vector<SpeakerEvent>& SpeakerEvents() const { return speaker_events_; }
  void OnInputStarved(std::function<void()> feed) { on_input_starved_ = std::move(feed); }

 private:
  VirtualTimeBase time_;
  int speaker_hz_ = 0;
  std::vector<SpeakerEvent> speaker_events_;
  std::function<void()> on_input_starved_;
};

}  // namespace talven::host
