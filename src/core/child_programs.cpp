#include "core/child_programs.h"

#include <string>

namespace talven::core {

// A DOS program hands the interrupt vectors its run-time took over back to the system around each
// child, and runs in a memory block small enough to leave room for the child. A Linux child has its
// own signal handlers and its own memory, so neither has anything to do here.

void ChildPrograms::ViewStoredPictures() {
  surface_.LeaveGraphicsMode();
  Run(kCommandInterpreter, kListCommand);
  if (dos_error_code_ != 0) {
    machine_.WriteLine(std::to_string(dos_error_code_));
    alerts_.Beep();
    machine_.DelayMs(kListFailureWaitMs);
    alerts_.Beep();
  }
  // The viewer runs whether or not the list was written: a missing list is its concern.
  Run(kViewer, kViewerCommand);
  if (dos_error_code_ != 0) {
    alerts_.Beep();
    machine_.DelayMs(kViewerFailureWaitMs);
    alerts_.Beep();
  }
  RestoreAfterChild();
}

void ChildPrograms::RunAuxProgram() {
  surface_.LeaveGraphicsMode();
  // Whether the auxiliary program could be run is not looked at.
  Run(kAuxProgram, kAuxCommand);
  RestoreAfterChild();
}

void ChildPrograms::RestoreAfterChild() {
  surface_.SetDisplayMode(surface_.GetDisplayMode());
  paging_.RestartWaterfall({.current_row = 0,
                            .hide_pointer_first = false,
                            .show_pointer_after = true,
                            .waterfall_viewport = false,
                            .vu_meter = std::nullopt});
}

void ChildPrograms::Run(std::string_view program, std::string_view command_line) {
  dos_error_code_ = machine_.Exec().LoadAndExecute(program, command_line);
}

}  // namespace talven::core
