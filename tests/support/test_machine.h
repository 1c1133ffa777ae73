#pragma once
#include <sstream>
#include <stdexcept>

#include "host/headless/headless_host.h"
#include "platform/machine/machine.h"
#include "support/throwing_exit.h"

namespace talven::testing {

// A headless machine on virtual time whose standard output is kept for inspection.
struct TestMachine {
  TestMachine() : host(platform::DosDateTime{2026, 12, 16, 3, 12, 0, 0, 0}), machine(host, exit, output) {}

  host::HeadlessHost host;
  ThrowingExit exit;
  std::ostringstream output;
  platform::Machine machine;
};

}  // namespace talven::testing
