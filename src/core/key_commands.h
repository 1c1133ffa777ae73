#pragma once
#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/program_state.h"
#include "platform/keyboard.h"

namespace talven::core {

// The operator's keys, read once per frame when one is waiting.
class KeyCommands {
 public:
  KeyCommands(platform::Keyboard& keyboard, ProgramState& state, analysis::AnalysisState& analysis)
      : keyboard_(keyboard), state_(state), analysis_(analysis) {}

  // Handles one key (more while the utilities menu is shown).
  void HandleKeys();

  uint8_t LastKey = 0;
  bool ToneOn = false;

 private:
  void ActOnScanCode(uint8_t scan_code);
  void ActOnCharacter(uint8_t character);

  platform::Keyboard& keyboard_;
  ProgramState& state_;
  analysis::AnalysisState& analysis_;
};

}  // namespace talven::core
