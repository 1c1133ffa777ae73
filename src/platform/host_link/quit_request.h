#pragma once
#include "platform/host_link/host_link.h"
#include "platform/host_link/program_exit.h"

namespace talven::platform {

// How a quit request of the host (HostLink::QuitRequested) ends the program. It is not a keystroke, so no
// prompt ever takes it as typed text: every wait of the PC (a key read, a polling wait for a key, a
// wait for the mouse, a delay, a child program) calls this, and the program ends there, as a run that
// ended well: the exit procedures stop the capture and write the outputs, and the exit code is 0. The
// one wait that does not is the frame cycle's wait for audio (the count reads): there the frame
// completes and the frame cycle ends as on Alt-X (app/batch_driver).
inline constexpr int kQuitExitCode = 0;

inline void EndIfQuitRequested(HostLink& host, ProgramExit& program_exit) {
  if (host.QuitRequested()) program_exit.End(kQuitExitCode);
}

}  // namespace talven::platform
