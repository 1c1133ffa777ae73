#include "core/key_commands.h"

#include <array>
#include <cctype>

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

void KeyCommands::HandleKeys() {
  while (true) {
    LastKey = static_cast<uint8_t>(std::toupper(machine_.Keys().ReadKey()));
    if (LastKey == 0) {
      ActOnScanCode(machine_.Keys().ReadKey());
    } else {
      ActOnCharacter(LastKey);
    }
    if (LastKey == kEsc || state_.QuitRequested || !state_.MenuActive) return;
  }
}

void KeyCommands::Dispatch(std::span<const Command> commands, uint8_t code) {
  for (const Command& command : commands) {
    if (command.code != code) continue;
    // A key pressed in the state in which it does not work is read and discarded.
    const bool works = command.works == Works::kAlways ||
                       (command.works == Works::kWithMenu && state_.MenuActive) ||
                       (command.works == Works::kWithoutMenu && !state_.MenuActive);
    if (works) command.action(*this);
    return;
  }
}

void KeyCommands::ActOnScanCode(uint8_t scan_code) {
  // Alt-M and F10 have no command; every other extended key is read and discarded as well.
  static constexpr std::array<Command, 12> kExtendedKeys = {{
      {platform::scan::kAltX, Works::kAlways, [](KeyCommands& keys) { keys.state_.QuitRequested = true; }},
      {platform::scan::kF1, Works::kWithoutMenu, [](KeyCommands& keys) { keys.ShowMenu(); }},
      {kScanF2, Works::kAlways, [](KeyCommands& keys) { keys.services_.SelectArea(); }},
      {kScanF3, Works::kWithMenu, [](KeyCommands& keys) { keys.services_.ToggleDisplayMode(); }},
      {kScanF4, Works::kWithMenu, [](KeyCommands& keys) { keys.services_.EnterTimeOffset(); }},
      {kScanF5, Works::kAlways, [](KeyCommands& keys) { keys.MoveNearPageEnd(); }},
      {kScanF6, Works::kAlways, [](KeyCommands& keys) { keys.services_.TimeMarkKey(); }},
      {kScanF7, Works::kWithoutMenu, [](KeyCommands& keys) { keys.services_.SaveImageCommand(); }},
      {kScanF8, Works::kWithMenu, [](KeyCommands& keys) { keys.services_.ViewStoredPictures(); }},
      {kScanF9, Works::kWithMenu,
       [](KeyCommands& keys) {
         if (keys.state_.VuMeterOn) {
           keys.HideVuMeter();
         } else {
           keys.ShowVuMeter();
         }
       }},
      {platform::scan::kAltMinus, Works::kAlways, [](KeyCommands& keys) { keys.services_.RunAuxProgram(); }},
      {platform::scan::kAltEquals, Works::kAlways, [](KeyCommands& keys) { keys.ToggleTestTone(); }},
  }};
  Dispatch(kExtendedKeys, scan_code);
}

void KeyCommands::ActOnCharacter(uint8_t character) {
  // Enter and every other character have no command.
  static constexpr std::array<Command, 4> kCharacterKeys = {{
      {'C', Works::kAlways, [](KeyCommands& keys) { keys.ClearWaterfall(); }},
      {'+', Works::kAlways, [](KeyCommands& keys) { keys.analysis_.GainUp(); }},
      {'-', Works::kAlways, [](KeyCommands& keys) { keys.analysis_.GainDown(); }},
      {kEsc, Works::kAlways, [](KeyCommands& keys) { keys.CloseMenu(); }},
  }};
  Dispatch(kCharacterKeys, character);
}

void KeyCommands::ClearWaterfall() { RestartWithVuMeter(state_.VuMeterOn); }

void KeyCommands::ShowVuMeter() { RestartWithVuMeter(true); }

void KeyCommands::HideVuMeter() { RestartWithVuMeter(false); }

void KeyCommands::RestartWithVuMeter(bool on) {
  services_.HidePointer();
  state_.VuMeterOn = on;
  paging_.RestartPaging();
  layout_.ResetScreen();
  state_.CurrentRow = -1;
  state_.MenuActive = false;
  services_.ShowPointer();
}

void KeyCommands::MoveNearPageEnd() {
  if (state_.HiResMode) {
    state_.CurrentRow = kNearHiResPageEndRow;
    return;
  }
  state_.CurrentRow = kNearPageEndRow;
  // The ten band copies that follow must be a whole sequence from its first band: one already under
  // way would run past the bottom of the page.
  paging_.ResetPaging();
}

void KeyCommands::ToggleTestTone() {
  if (ToneOn) {
    machine_.NoSound();
    ToneOn = false;
  } else {
    machine_.Sound(kTestToneHz);
    ToneOn = true;
  }
}

}  // namespace talven::core
