#pragma once
#include <sstream>
#include <stdexcept>

#include "host/headless/headless_host.h"
#include "platform/machine.h"

namespace talven::testing {

// Thrown instead of leaving the process, so a test can see how the program ended.
struct ProgramEnded {
  int exit_code;
};

class ThrowingExit final : public platform::ProgramExit {
 protected:
  [[noreturn]] void Terminate(int exit_code) override { throw ProgramEnded{exit_code}; }
};

// A headless machine on virtual time whose standard output is kept for inspection.
struct TestMachine {
  TestMachine() : host(platform::DosDateTime{2026, 12, 16, 3, 12, 0, 0, 0}), machine(host, exit, output) {}

  host::HeadlessHost host;
  ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine;
};

}  // namespace talven::testing
