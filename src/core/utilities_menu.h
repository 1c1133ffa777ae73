#pragma once

#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_paging.h"

namespace talven::core {

// The utilities menu, which takes the place of the top area while it is shown, and whether it is: the
// keys that work with the menu or without it ask here.
class UtilitiesMenu {
 public:
  UtilitiesMenu(display::Surface& surface, display::ScreenLayout& layout,
                const display::WaterfallPaging& paging)
      : surface_(surface), layout_(layout), paging_(paging) {}

  // Clears the top area and draws the menu in it; MenuActive becomes true.
  void ShowMenu();
  // Draws the normal top area again and a grey line across the waterfall at CurrentRow, the row at
  // which the waterfall goes on; MenuActive becomes false.
  void CloseMenu();
  // A command that drew a screen of its own over the menu: the menu is gone without a redraw.
  void MarkClosed() { menu_active_ = false; }
  bool MenuActive() const { return menu_active_; }

 private:
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  const display::WaterfallPaging& paging_;
  bool menu_active_ = false;
};

}  // namespace talven::core
