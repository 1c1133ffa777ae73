#pragma once
#include <cstdint>

namespace talven::platform {

// The host's pointing device as the mouse driver sees it, in the driver's coordinates: 640 across, the
// mode's rows down (200 in text mode). The host writes what the operator does; the driver writes back
// what the host should do with its own pointer.
struct HostMouse {
  bool present = true;  // false: no mouse driver is installed
  int x = 0;
  int y = 0;
  uint16_t buttons = 0;  // bit 0 left, bit 1 right: held now
  uint16_t pressed = 0;  // pressed since the driver last read the buttons, released or not
  uint64_t moves = 0;    // counts host moves, so the driver knows when the operator moved the pointer

  // For the host, from the driver.
  bool cursor_shown = false;  // the driver's pointer is shown: the host shows its arrow over the screen
  bool warp_pending = false;  // the program moved the pointer to (x, y): the host moves its own there

  void MoveTo(int to_x, int to_y) {
    x = to_x;
    y = to_y;
    ++moves;
  }
  void Press(uint16_t bits) {
    buttons = static_cast<uint16_t>(buttons | bits);
    pressed = static_cast<uint16_t>(pressed | bits);
  }
  void Release(uint16_t bits) { buttons = static_cast<uint16_t>(buttons & ~bits); }
};

}  // namespace talven::platform
