#pragma once
#include <cstdint>

namespace talven::platform {

// The registers a mouse driver call reads and writes.
struct MouseRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
};

// What the interrupt 0x33 vector in the interrupt table points at.
enum class MouseVector {
  kNull,     // both words 0: nothing was ever installed
  kIret,     // a bare IRET: the slot is taken but no driver answers
  kHandler,  // a mouse driver
};

// Software interrupt 0x33, the mouse driver's entry, as the program reaches it.
class MouseInterrupt {
 public:
  virtual ~MouseInterrupt() = default;
  virtual MouseVector Int33Vector() const = 0;
  // Calls the driver with the function number in AX; results come back in the registers.
  virtual void Int33(MouseRegisters& registers) = 0;
};

}  // namespace talven::platform
