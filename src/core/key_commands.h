#pragma once
#include <cstdint>

#include "analysis/analysis_state.h"
#include "core/program_state.h"
#include "platform/machine.h"

namespace talven::core {

// The operator's keys, read once per frame when one is waiting.
class KeyCommands {
 public:
  KeyCommands(platform::Machine& machine, ProgramState& state, analysis::AnalysisState& analysis)
      : machine_(machine), state_(state), analysis_(analysis) {}

  // Handles one key (more while the utilities menu is shown).
  void HandleKeys();
  // Alt-equals: a 900 Hz tone on the speaker until the next Alt-equals.
  void ToggleTestTone();

  uint8_t LastKey = 0;
  bool ToneOn = false;

 private:
  void ActOnScanCode(uint8_t scan_code);
  void ActOnCharacter(uint8_t character);

  platform::Machine& machine_;
  ProgramState& state_;
  analysis::AnalysisState& analysis_;
};

}  // namespace talven::core
