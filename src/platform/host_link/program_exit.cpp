/*
 * Leaves through std::exit, so atexit handlers and static destructors still run.
 */
#include "platform/host_link/program_exit.h"

#include <cstdio>
#include <cstdlib>

namespace talven::platform {

void ProcessExit::Terminate(int exit_code) {
  std::fflush(stdout);
  std::exit(exit_code);
}

}  // namespace talven::platform
