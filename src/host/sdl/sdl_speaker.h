#pragma once
#include <atomic>
#include <cstdint>

#include "host/sdl/output_device_recovery.h"

namespace talven::host {

// The PC speaker on the default audio output: a square wave at the set frequency. The device is
// opened at the first tone; with no output device, or if that first opening fails, the speaker stays
// silent. A device whose sound server went away is opened again as the server comes back
// (OutputDeviceRecovery), so tones sound again, one already sounding included.
class SdlSpeaker final : private OutputDeviceRecovery::Device {
 public:
  SdlSpeaker() = default;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;
  ~SdlSpeaker() override;

  // A tone at frequency_hz, or silence for 0 (or less); now_us on any steady clock of the caller's.
  void SetTone(int frequency_hz, int64_t now_us);
  // Called often: notices a lost device and opens it again.
  void Watch(int64_t now_us) { recovery_.Watch(now_us); }
  void Close() { recovery_.Close(); }

 private:
  bool OpenDevice() override;
  void CloseDevice() override;
  bool DeviceLost() override;
  static void FillCallback(void* self, uint8_t* stream, int length_bytes);
  void Fill(int16_t* samples, int count);

  OutputDeviceRecovery recovery_{*this};
  std::atomic<int> tone_hz_{0};
  uint32_t device_ = 0;
  bool subsystem_started_ = false;
  // The device's rate, set by the program's thread as it opens the device, read by SDL's audio thread,
  // which may already run then.
  std::atomic<int> rate_hz_{0};
  double phase_ = 0.0;  // position in the current period, 0..1; the audio thread's only
};

}  // namespace talven::host
