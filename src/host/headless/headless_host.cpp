/*
 * Both input waits call the feeding callback if one is set; only WaitForInput then moves virtual
 * time, by a fixed step.
 */
#include "host/headless/headless_host.h"

namespace talven::host {

void HeadlessHost::WaitForInput() {
  if (on_input_starved_) on_input_starved_();
  time_.Advance(kInputWaitUs);
}

void HeadlessHost::InputAwaited() {
  if (on_input_starved_) on_input_starved_();
}

void HeadlessHost::SetSpeakerTone(int frequency_hz) {
  speaker_hz_ = frequency_hz;
  speaker_events_.push_back({time_.NowMicros(), frequency_hz});
}

}  // namespace talven::host
