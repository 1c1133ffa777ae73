#include "core/main_program.h"

// What the keys and the waterfall paging reach in other subsystems: one forward each.

namespace talven::core {

void MainProgram::SelectArea() { area_selection_.SelectArea(); }
void MainProgram::ToggleDisplayMode() { display_modes_.ToggleDisplayMode(); }
void MainProgram::EnterTimeOffset() { clock_.EnterTimeOffset(); }
void MainProgram::TimeMarkKey() { clock_.TimeMarkKey(); }
// F7 draws its line where the waterfall goes on; the menu it leaves off is the program's own flag.
void MainProgram::SaveImageCommand() {
  image_save_.SaveImageCommand(state_.CurrentRow);
  state_.MenuActive = false;
}
void MainProgram::ViewStoredPictures() { child_programs_.ViewStoredPictures(); }
void MainProgram::RunAuxProgram() { child_programs_.RunAuxProgram(); }
// The prompt and the save alone, without the redraw of F7: the full 640x480 waterfall offers it.
void MainProgram::SaveScreen() { image_save_.SaveScreen(); }
void MainProgram::HidePointer() { pointer_.HidePointer(); }
void MainProgram::ShowPointer() { pointer_.ShowPointer(); }
void MainProgram::SetPointerPage(int16_t page) { pointer_.SetPointerPage(page); }
void MainProgram::LongBeep() { paging_.LongBeep(); }

}  // namespace talven::core
