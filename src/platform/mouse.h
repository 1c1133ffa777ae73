#pragma once
#include <cstdint>

namespace talven::platform {

// The host's pointing device as the mouse driver sees it, in 640-wide screen pixels.
struct HostMouse {
  bool present = true;
  int x = 0;
  int y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right
};

}  // namespace talven::platform
