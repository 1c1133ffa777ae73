#pragma once
#include <cstdint>

namespace talven::platform {

// x86 port input and output, as the capture code sees the hardware.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

}  // namespace talven::platform
