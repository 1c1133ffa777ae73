#pragma once
#include <cstdint>

namespace talven::display {

// The pointer's frequency readouts, served while the frame cycle waits (to come).
class FrequencyReadout {
 public:
  void ReadoutStep() {}

  bool FirstMarked = false;
  bool SecondMarked = false;
  int16_t ReadoutHoldoff = 0;
};

}  // namespace talven::display
