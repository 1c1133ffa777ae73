#pragma once
#include <atomic>
#include <cstdint>

namespace talven::host {

// The PC speaker on the default audio output: a square wave at the set frequency. The device is
// opened at the first tone; with no output device, or if opening fails, the speaker stays silent.
class SdlSpeaker {
 public:
  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker();

  // A tone at frequency_hz, or silence for 0 (or less).
  void SetTone(int frequency_hz);
  void Close();

 private:
  bool EnsureOpen();
  static void FillCallback(void* self, uint8_t* stream, int length_bytes);
  void Fill(int16_t* samples, int count);

  std::atomic<int> tone_hz_{0};
  uint32_t device_ = 0;
  bool subsystem_started_ = false;
  bool unavailable_ = false;
  // Audio thread only, once the device runs.
  int rate_hz_ = 0;
  double phase_ = 0.0;  // position in the current period, 0..1
};

}  // namespace talven::host
