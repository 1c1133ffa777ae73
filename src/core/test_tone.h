#pragma once

#include "platform/machine/machine.h"

namespace talven::core {

// Alt-equals: a 900 Hz tone on the speaker until the next Alt-equals. A beep in between silences the
// speaker without this knowing, so that Alt-equals then only forgets the tone.
class TestTone {
 public:
  static constexpr int kTestToneHz = 900;

  explicit TestTone(platform::Machine& machine) : machine_(machine) {}

  void Toggle() {
    if (on_) {
      machine_.NoSound();
      on_ = false;
    } else {
      machine_.Sound(kTestToneHz);
      on_ = true;
    }
  }
  bool On() const { return on_; }
  void Reset() { on_ = false; }

 private:
  platform::Machine& machine_;
  bool on_ = false;
};

}  // namespace talven::core
