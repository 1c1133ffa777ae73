#pragma once
#include <cstdint>

namespace talven::capture {

// What WaitForHalf reaches outside the capture: the status values, the pointer, the readouts and the
// screen row the pointer must keep clear. The application forwards each to the subsystem that owns it.
class HalfWaitServices {
 public:
  virtual ~HalfWaitServices() = default;
  virtual void ShowCpuTime() = 0;  // shows CpuTimeText followed by "%"
  virtual void ShowGain() = 0;
  virtual void PollPointer() = 0;
  virtual int16_t PointerX() const = 0;
  virtual int16_t PointerY() const = 0;
  virtual uint16_t PointerButtons() const = 0;
  virtual void SetPointerPosition(int16_t x, int16_t y) = 0;
  virtual int16_t& ReadoutHoldoff() = 0;
  virtual void ReadoutStep() = 0;
  // The screen row just above the waterfall row being drawn, which the pointer must not cover.
  virtual int GuardedScreenRow() const = 0;
};

}  // namespace talven::capture
