/*
 * Joins the host and the devices into one PC, whose waits service the host before they check for a
 * quit request, since servicing may be what brings it in.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <ostream>

#include "platform/host_link/quit_request.h"

namespace talven::platform {

namespace {
constexpr int64_t kServiceSliceUs = 5000;  // a long delay still lets the host pump its events
}

Machine::Machine(HostLink& host, ProgramExit& program_exit, std::ostream& standard_output)
    : host_(host),
      program_exit_(program_exit),
      standard_output_(standard_output),
      keyboard_(host, program_exit) {}

void Machine::WriteLine(std::string_view line) {
  standard_output_ << line << '\n';
  standard_output_.flush();
  video_.WriteTextLine(line);
}

void Machine::DelayMs(int milliseconds) {
  TimeBase& time = host_.Time();
  const int64_t deadline_us = time.NowMicros() + int64_t{milliseconds} * 1000;
  // A 12 ms delay waits in slices of about 5, 5 and 2 ms, the last cut to the deadline. A delay of
  // 0 skips the loop.
  for (int64_t now_us = time.NowMicros(); now_us < deadline_us; now_us = time.NowMicros()) {
    host_.Service();
    EndIfQuitRequested(host_, program_exit_);
    time.WaitUntilMicros(std::min(deadline_us, now_us + kServiceSliceUs));
  }
  host_.Service();
}

void Machine::WaitForInput() {
  host_.Service();
  EndIfQuitRequested(host_, program_exit_);
  host_.WaitForInput();
}

}  // namespace talven::platform
