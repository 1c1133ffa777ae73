#pragma once
#include <cstdint>

namespace talven::pointer {

// The pointer: position and buttons polled from the mouse driver, and the show/hide nesting.
// Only the state and the entry points exist yet; the driver and the software arrow come later.
class Pointer {
 public:
  void PointerReset();
  void ShowPointer();
  void HidePointer();
  void PollPointer();
  void SetPointerPosition(int16_t x, int16_t y);
  void SetPointerPage(int16_t page);

  int16_t PointerX = 0;
  int16_t PointerY = 0;
  uint16_t PointerButtons = 0;
  bool PointerPresent = false;
  uint16_t ButtonCount = 0;
  bool PointerPressed = false;
};

}  // namespace talven::pointer
