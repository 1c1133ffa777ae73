#pragma once

#include "core/program_state.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"

namespace talven::core {

// The utilities menu, which takes the place of the top area while it is shown.
class UtilitiesMenu {
 public:
  UtilitiesMenu(display::Surface& surface, display::ScreenLayout& layout, ProgramState& state)
      : surface_(surface), layout_(layout), state_(state) {}

  // Clears the top area and draws the menu in it; MenuActive becomes true.
  void ShowMenu();
  // Draws the normal top area again and a grey line across the waterfall at CurrentRow, the row at
  // which the waterfall goes on; MenuActive becomes false.
  void CloseMenu();

 private:
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  ProgramState& state_;
};

}  // namespace talven::core
