/*
 * Swaps the top area of the screen between its normal content and a help text of keys, and keeps
 * the flag that tells which is there. ShowMenu leaves the top viewport in force, while CloseMenu
 * ends with the waterfall's.
 */
#include "core/utilities_menu.h"

#include <string>

namespace talven::core {

namespace {
constexpr int kMenuColour = 14;
constexpr int kHintColour = 7;
constexpr int kRuleOuterColour = 3;
constexpr int kRuleMiddleColour = 4;
constexpr int kRuleInnerColour = 2;
constexpr int kMarkColour = 7;
}  // namespace

void UtilitiesMenu::ShowMenu() {
  // The viewport comes first because the clearing below covers only the window in force.
  layout_.SetTopViewport();
  menu_active_ = true;
  surface_.ClearDrawingWindow();

  surface_.SetDrawColour(kMenuColour);
  surface_.WriteTextAt(0, 0,
                       std::string("[F8] View Stored Picture (GIF) File            [F3] HiRes (640x400) ") +
                           (layout_.HiResMode() ? "ON" : "OFF"));
  surface_.WriteTextAt(0, 10, "[F6] Change Color Ranges (N/A)                 [F9] VU meter (toggle)");
  surface_.WriteTextAt(0, 20,
                       "[F10] Save Sound for Selected Area (N/A)       [F4] Convert Local Time to GMT");

  surface_.SetDrawColour(kHintColour);
  surface_.WriteTextAt(218, 40, "<ESC> to return to Main Program");

  // Three nested outlines; the innermost is one pixel high, a single line.
  surface_.SetDrawColour(kRuleOuterColour);
  // Read downwards through the middle, rows 55 to 59 get the colours 3, 4, 2, 4, 3.
  surface_.DrawRectangle(0, 55, 639, 59);
  surface_.SetDrawColour(kRuleMiddleColour);
  surface_.DrawRectangle(1, 56, 638, 58);
  surface_.SetDrawColour(kRuleInnerColour);
  surface_.DrawRectangle(2, 57, 637, 57);
  surface_.SetDrawColour(display::ScreenLayout::kTextColour);
}

// Does not ask whether the menu is open: Esc without it redraws the top area and the line just the
// same.
void UtilitiesMenu::CloseMenu() {
  menu_active_ = false;
  layout_.SetTopViewport();
  surface_.ClearDrawingWindow();
  layout_.DrawTopArea();
  layout_.SetWaterfallViewport();
  surface_.SetDrawColour(kMarkColour);
  // CurrentRow counts from the waterfall's top, so the waterfall viewport must already be set.
  surface_.DrawLine(0, paging_.CurrentRow(), surface_.LargestX(), paging_.CurrentRow());
  surface_.SetDrawColour(display::ScreenLayout::kTextColour);
}

}  // namespace talven::core
