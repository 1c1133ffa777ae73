#include "pointer/pointer.h"

namespace talven::pointer {

void Pointer::PointerReset() {
  PointerPresent = false;
  ButtonCount = 0;
  PointerButtons = 0;
  PointerPressed = false;
}

void Pointer::ShowPointer() {}

void Pointer::HidePointer() {}

void Pointer::PollPointer() {}

void Pointer::SetPointerPosition(int16_t x, int16_t y) {
  PointerX = x;
  PointerY = y;
}

void Pointer::SetPointerPage(int16_t /*page*/) {}

}  // namespace talven::pointer
