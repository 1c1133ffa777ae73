#pragma once

namespace talven::display {

// Bars and numbers of the frame's sample extremes inside the VU frame of the top area (to come).
class VuMeter {
 public:
  void UpdateVuMeter() {}
};

}  // namespace talven::display
