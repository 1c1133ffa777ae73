#pragma once
#include <cstdint>

namespace talven::core {

// Minute labels and time marks in the waterfall, and the hour offset (labels to come).
class ClockLabels {
 public:
  void ClockTick() {}

  int16_t LastMinute = 0;
  int16_t TimeOffsetHours = 0;
  int32_t MarkStamp = -1;
  bool ShowSeconds = false;
};

}  // namespace talven::core
