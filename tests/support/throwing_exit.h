#pragma once
#include "platform/host_link/program_exit.h"

namespace talven::testing {

// Thrown instead of leaving the process, so a test can see how the program ended.
struct ProgramEnded {
  int exit_code;
};

class ThrowingExit final : public platform::ProgramExit {
 protected:
  [[noreturn]] void Terminate(int exit_code) override { throw ProgramEnded{exit_code}; }
};

}  // namespace talven::testing
