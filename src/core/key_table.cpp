#include "core/main_program.h"

// The operator's keys. A new key is one entry here: its code, the menu state it works in, and the
// command of the subsystem that owns it.

namespace talven::core {

namespace {
constexpr uint8_t kEsc = 27;
constexpr uint8_t kScanF2 = platform::scan::kF1 + 1;
constexpr uint8_t kScanF3 = platform::scan::kF1 + 2;
constexpr uint8_t kScanF4 = platform::scan::kF1 + 3;
constexpr uint8_t kScanF5 = platform::scan::kF1 + 4;
constexpr uint8_t kScanF6 = platform::scan::kF1 + 5;
constexpr uint8_t kScanF7 = platform::scan::kF1 + 6;
constexpr uint8_t kScanF8 = platform::scan::kF1 + 7;
constexpr uint8_t kScanF9 = platform::scan::kF1 + 8;
}  // namespace

std::vector<KeyCommands::Binding> MainProgram::KeyTable() {
  using Works = KeyCommands::Works;
  using Key = KeyCommands;
  // Alt-M, F10 and Enter have no command.
  return {
      Key::Extended(platform::scan::kAltX, Works::kAlways, [this] { keys_.RequestQuit(); }),
      Key::Extended(platform::scan::kF1, Works::kWithoutMenu, [this] { menu_.ShowMenu(); }),
      Key::Extended(kScanF2, Works::kAlways,
                    [this] {
                      if (area_selection_.SelectArea()) menu_.MarkClosed();
                    }),
      Key::Extended(kScanF3, Works::kWithMenu,
                    [this] {
                      display_modes_.ToggleDisplayMode();
                      menu_.MarkClosed();
                    }),
      Key::Extended(kScanF4, Works::kWithMenu,
                    [this] {
                      clock_.EnterTimeOffset();
                      menu_.MarkClosed();
                    }),
      Key::Extended(kScanF5, Works::kAlways, [this] { paging_.MoveNearPageEnd(); }),
      Key::Extended(kScanF6, Works::kAlways, [this] { clock_.TimeMarkKey(); }),
      Key::Extended(kScanF7, Works::kWithoutMenu,
                    [this] {
                      image_save_.SaveImageCommand(paging_.CurrentRow());
                      menu_.MarkClosed();
                    }),
      Key::Extended(kScanF8, Works::kWithMenu,
                    [this] {
                      child_programs_.ViewStoredPictures();
                      menu_.MarkClosed();
                    }),
      Key::Extended(kScanF9, Works::kWithMenu, [this] { ClearWaterfall(!layout_.VuMeterOn()); }),
      Key::Extended(platform::scan::kAltMinus, Works::kAlways,
                    [this] {
                      child_programs_.RunAuxProgram();
                      menu_.MarkClosed();
                    }),
      Key::Extended(platform::scan::kAltEquals, Works::kAlways, [this] { test_tone_.Toggle(); }),
      Key::Character('C', Works::kAlways, [this] { ClearWaterfall(layout_.VuMeterOn()); }),
      Key::Character('+', Works::kAlways, [this] { analysis_.GainUp(); }),
      Key::Character('-', Works::kAlways, [this] { analysis_.GainDown(); }),
      Key::Character(kEsc, Works::kAlways, [this] { menu_.CloseMenu(); }),
  };
}

}  // namespace talven::core
