#pragma once

#include "platform/machine/machine.h"

namespace talven::display {

// The two PC-speaker alerts that go with what the screen shows: a short beep (a refused command, a
// failed child program or mode switch) and the long one (a band that does not fit, a failed save).
// Both end in silence.
class Alerts {
 public:
  static constexpr int kBeepHz = 1000;
  static constexpr int kBeepMs = 50;
  static constexpr int kLongBeepHz = 600;
  static constexpr int kLongBeepMs = 2000;

  explicit Alerts(platform::Machine& machine) : machine_(machine) {}

  void Beep() { Sound(kBeepHz, kBeepMs); }
  void LongBeep() { Sound(kLongBeepHz, kLongBeepMs); }

 private:
  void Sound(int hz, int ms) {
    machine_.Sound(hz);
    machine_.DelayMs(ms);
    machine_.NoSound();
  }

  platform::Machine& machine_;
};

}  // namespace talven::display
