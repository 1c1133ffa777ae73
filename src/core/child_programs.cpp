#include "core/child_programs.h"

#include <string>

namespace talven::core {

// A DOS program hands the interrupt vectors its run-time took over back to the system around each
// child, and runs in a memory block small enough to leave room for the child. A Linux child has its
// own signal handlers and its own memory, so neither has anything to do here.

void ChildPrograms::ViewStoredPictures() {
  surface_.LeaveGraphicsMode();
  Run(kCommandInterpreter, kListCommand);
  if (DosErrorCode != 0) {
    machine_.WriteLine(std::to_string(DosErrorCode));
    services_.Beep();
    machine_.DelayMs(kListFailureWaitMs);
    services_.Beep();
  }
  // The viewer runs whether or not the list was written: a missing list is its concern.
  Run(kViewer, kViewerCommand);
  if (DosErrorCode != 0) {
    services_.Beep();
    machine_.DelayMs(kViewerFailureWaitMs);
    services_.Beep();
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
  paging_.RestartPaging();
  layout_.ResetScreen();
  state_.CurrentRow = 0;
  services_.ShowPointer();
  state_.MenuActive = false;
}

void ChildPrograms::Run(std::string_view program, std::string_view command_line) {
  DosErrorCode = machine_.Exec().LoadAndExecute(program, command_line);
}

}  // namespace talven::core
