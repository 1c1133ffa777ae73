/*
 * Answers mouse driver calls without a mouse: a call is logged first, then a reset or a position
 * query is filled in from fields the test sets beforehand. Other functions leave the registers as
 * they came, and Functions() reduces the log to the function numbers in call order.
 */
#pragma once
#include <vector>

#include "platform/mouse/mouse_driver.h"
#include "platform/mouse/mouse_interrupt.h"

namespace talven::pointer_testing {

// A mouse driver that records every call and answers from its fields.
class FakeMouseInterrupt final : public platform::MouseInterrupt {
 public:
  platform::MouseVector vector = platform::MouseVector::kHandler;
  uint16_t reset_status = platform::MouseDriver::kInstalled;
  uint16_t button_count = 2;
  uint16_t buttons = 0;
  uint16_t x = 0;
  uint16_t y = 0;
  std::vector<platform::MouseRegisters> calls;

  platform::MouseVector Int33Vector() const override { return vector; }
  void Int33(platform::MouseRegisters& registers) override {
    // Logged before answering, because a reset overwrites ax with the status and Functions() needs
    // the number the caller put there.
    calls.push_back(registers);
    if (registers.ax == platform::MouseDriver::kReset) {
      registers.ax = reset_status;
      registers.bx = button_count;
    } else if (registers.ax == platform::MouseDriver::kPositionAndButtons) {
      registers.bx = buttons;
      registers.cx = x;
      registers.dx = y;
    }
  }
  std::vector<uint16_t> Functions() const {
    std::vector<uint16_t> functions;
    for (const auto& call : calls) functions.push_back(call.ax);
    return functions;
  }
};

}  // namespace talven::pointer_testing
