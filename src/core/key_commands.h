#pragma once
#include <cstdint>
#include <span>

#include "analysis/analysis_state.h"
#include "core/key_services.h"
#include "core/program_state.h"
#include "core/utilities_menu.h"
#include "display/screen_layout.h"
#include "display/waterfall_paging.h"
#include "platform/machine/machine.h"

namespace talven::core {

// The operator's keys, read once per frame when one is waiting, and the small commands that have no
// subsystem of their own: the utilities menu, clearing, the VU meter switch, F5 and the test tone.
class KeyCommands {
 public:
  static constexpr int kTestToneHz = 900;
  static constexpr int16_t kNearPageEndRow = 279;       // F5 in 640x350
  static constexpr int16_t kNearHiResPageEndRow = 415;  // F5 in 640x480

  KeyCommands(platform::Machine& machine, ProgramState& state, analysis::AnalysisState& analysis,
              display::Surface& surface, display::ScreenLayout& layout, display::WaterfallPaging& paging,
              KeyServices& services)
      : machine_(machine),
        state_(state),
        analysis_(analysis),
        layout_(layout),
        paging_(paging),
        services_(services),
        menu_(surface, layout, state) {}

  // Handles one key; while the utilities menu is shown, keeps reading keys until it is left.
  void HandleKeys();

  void ShowMenu() { menu_.ShowMenu(); }
  void CloseMenu() { menu_.CloseMenu(); }
  // C: the waterfall starts again at its top under a freshly drawn top area.
  void ClearWaterfall();
  // F9: the same restart, with the VU meter shown or hidden.
  void ShowVuMeter();
  void HideVuMeter();
  // F5: the drawing position jumps to just before the end of the page.
  void MoveNearPageEnd();
  // Alt-equals: a 900 Hz tone on the speaker until the next Alt-equals.
  void ToggleTestTone();

  uint8_t LastKey = 0;
  bool ToneOn = false;

 private:
  enum class Works { kAlways, kWithMenu, kWithoutMenu };
  // One row of the key table: the key's code, the state it works in, and what it does.
  struct Command {
    uint8_t code;
    Works works;
    void (*action)(KeyCommands&);
  };

  void ActOnScanCode(uint8_t scan_code);
  void ActOnCharacter(uint8_t character);
  void Dispatch(std::span<const Command> commands, uint8_t code);
  void RestartWithVuMeter(bool on);

  platform::Machine& machine_;
  ProgramState& state_;
  analysis::AnalysisState& analysis_;
  display::ScreenLayout& layout_;
  display::WaterfallPaging& paging_;
  KeyServices& services_;
  UtilitiesMenu menu_;
};

}  // namespace talven::core
