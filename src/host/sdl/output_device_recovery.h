#pragma once
#include <cstdint>

namespace talven::host {

// Keeps the speaker's audio output open the way the live input keeps its capture device: opened at
// the first tone (a machine without any output device stays silent, as it always was); one that went
// away (its sound server stopped or restarted) is closed when next looked at and opened again every
// kReopenIntervalUs until it is back, or at once for a tone when an attempt is due. Free of SDL, so
// that a fake device can stand in for the real one.
class OutputDeviceRecovery {
 public:
  static constexpr int64_t kCheckIntervalUs = 250'000;     // how often an open device is looked at
  static constexpr int64_t kReopenIntervalUs = 2'000'000;  // how often a lost device is opened again

  class Device {
   public:
    virtual ~Device() = default;
    // Opens the device and starts it; false while there is none to open.
    virtual bool OpenDevice() = 0;
    virtual void CloseDevice() = 0;
    // Whether an open device has stopped for good (its server went away).
    virtual bool DeviceLost() = 0;
  };

  explicit OutputDeviceRecovery(Device& device) : device_(device) {}

  // A tone is to sound from now on: opens the device when it should be; whether it is open.
  bool ToneWanted(int64_t now_us);
  // Called often (the host's service): looks at an open device, reopens a lost one, when due.
  void Watch(int64_t now_us);
  // Lets go of the device; the next tone opens it afresh.
  void Close();
  bool IsOpen() const { return state_ == State::kOpen; }

 private:
  enum class State { kNotOpened, kOpen, kLost, kUnavailable };
  void MarkLost(int64_t now_us);
  void Reopen(int64_t now_us);

  Device& device_;
  State state_ = State::kNotOpened;
  int64_t next_us_ = 0;  // the next look at an open device, or the next attempt at a lost one
};

}  // namespace talven::host
