#include "core/key_commands.h"

#include <cctype>

namespace talven::core {

namespace {
constexpr uint8_t kEsc = 27;
constexpr int kTestToneHz = 900;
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

void KeyCommands::ActOnScanCode(uint8_t scan_code) {
  if (scan_code == platform::scan::kAltX) state_.QuitRequested = true;
  if (scan_code == platform::scan::kAltEquals) ToggleTestTone();
  // The remaining commands (menu, modes, marks, saving, the viewer) are not here yet: their keys are
  // read and discarded.
}

void KeyCommands::ActOnCharacter(uint8_t character) {
  if (character == '+') analysis_.GainUp();
  if (character == '-') analysis_.GainDown();
}

}  // namespace talven::core

namespace talven::core {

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
