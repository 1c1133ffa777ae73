/*
 * Builds the table that the constructor hands to keys_.Bind: for each key its code, the menu
 * states it works in, and a lambda that calls the subsystem. The lambdas run later, from
 * HandleKeys inside RunFrame, when the frame's row is already drawn and FinishRow is still to
 * come. They capture this, so the table must not outlive the program object.
 */
#include "core/main_program.h"

// The operator's keys. A new key is one entry here: its code, the menu state it works in, and the
// command of the subsystem that owns it.

namespace talven::core {

// F9 and C share ClearWaterfall and differ only in the argument, the state the VU meter is to have
// afterwards. With the meter on, F9 passes false and switches it off, while C passes true and
// keeps it.
std::vector<KeyCommands::Binding> MainProgram::KeyTable() {
  using Works = KeyCommands::Works;
  using Key = KeyCommands;
  // Alt-M, F10 and Enter have no command.
  return {
      Key::Extended(platform::scan::kAltX, Works::kAlways, [this] { keys_.RequestQuit(); }),
      Key::Extended(platform::scan::kF1, Works::kWithoutMenu, [this] { menu_.ShowMenu(); }),
      Key::Extended(platform::scan::kF2, Works::kAlways,
                    [this] {
                      // Without a pointer the selection only beeps and returns false. A menu on
                      // screen then stays, and its flag must stay set with it.
                      if (area_selection_.SelectArea()) menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kF3, Works::kWithMenu,
                    [this] {
                      display_modes_.ToggleDisplayMode();
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kF4, Works::kWithMenu,
                    [this] {
                      clock_.EnterTimeOffset();
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kF5, Works::kAlways, [this] { paging_.MoveNearPageEnd(); }),
      Key::Extended(platform::scan::kF6, Works::kAlways, [this] { clock_.TimeMarkKey(); }),
      Key::Extended(platform::scan::kF7, Works::kWithoutMenu,
                    [this] {
                      // The row is read when the key is handled, so the save gets the row of the
                      // running frame.
                      image_save_.SaveImageCommand(paging_.CurrentRow());
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kF8, Works::kWithMenu,
                    [this] {
                      child_programs_.ViewStoredPictures();
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kF9, Works::kWithMenu, [this] { ClearWaterfall(!layout_.VuMeterOn()); }),
      Key::Extended(platform::scan::kAltMinus, Works::kAlways,
                    [this] {
                      child_programs_.RunAuxProgram();
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kAltEquals, Works::kAlways, [this] { test_tone_.Toggle(); }),
      Key::Character('C', Works::kAlways, [this] { ClearWaterfall(layout_.VuMeterOn()); }),
      Key::Character('+', Works::kAlways, [this] { analysis_.GainUp(); }),
      Key::Character('-', Works::kAlways, [this] { analysis_.GainDown(); }),
      Key::Character(Key::kEsc, Works::kAlways, [this] { menu_.CloseMenu(); }),
  };
}

}  // namespace talven::core
