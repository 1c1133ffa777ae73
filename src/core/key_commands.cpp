#include "core/key_commands.h"

#include <cctype>

namespace talven::core {

namespace {
constexpr uint8_t kEsc = 27;
}

void KeyCommands::HandleKeys() {
  while (true) {
    LastKey = static_cast<uint8_t>(std::toupper(keyboard_.ReadKey()));
    if (LastKey == 0) {
      ActOnScanCode(keyboard_.ReadKey());
    } else {
      ActOnCharacter(LastKey);
    }
    if (LastKey == kEsc || state_.QuitRequested || !state_.MenuActive) return;
  }
}

void KeyCommands::ActOnScanCode(uint8_t scan_code) {
  if (scan_code == platform::scan::kAltX) state_.QuitRequested = true;
  // The remaining commands (menu, modes, marks, saving, the viewer) are not here yet: their keys are
  // read and discarded.
}

void KeyCommands::ActOnCharacter(uint8_t character) {
  if (character == '+') analysis_.GainUp();
  if (character == '-') analysis_.GainDown();
}

}  // namespace talven::core
