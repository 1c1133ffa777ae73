#pragma once
#include <functional>
#include <string_view>

#include "display/alerts.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_paging.h"
#include "platform/machine/machine.h"

namespace talven::core {

// The switch between the normal mode (640x350, two pages) and the high-resolution mode (640x480, one
// page) by closing the graphics and opening them again, with the way back to 640x350 when the display
// has no 640x480.
class DisplayModes {
 public:
  static constexpr std::string_view kNoHiResText = "Video card does not support 640x480!";
  static constexpr std::string_view kReturningText = "will return to 640x350 momentarily...";
  static constexpr std::string_view kCannotReturnText =
      "Unsuccessful! -- Return to 640x350 mode by restart program";
  static constexpr int kFailureBeeps = 10;
  static constexpr int kFailureBeepPauseMs = 2000;
  static constexpr int kCannotReturnWaitMs = 20000;

  DisplayModes(platform::Machine& machine, display::Surface& surface, display::ScreenLayout& layout,
               display::WaterfallPaging& paging, display::Alerts& alerts, std::function<void()> stop_capture)
      : machine_(machine),
        surface_(surface),
        layout_(layout),
        paging_(paging),
        alerts_(alerts),
        stop_capture_(std::move(stop_capture)) {}

  // F3 in the utilities menu: to the other mode; the waterfall starts again at its top.
  void ToggleDisplayMode();
  // The two lines telling that 640x480 could not be opened, on a cleared 640x350 screen.
  void ShowNoHiResMessage();

 private:
  void SwitchToHiRes();
  void SwitchToNormal();
  // Whether the graphics just opened and the mode in use is the one wanted.
  bool Opened(int wanted_mode) const;
  // Back to 640x350 after 640x480 could not be opened.
  void FallBackToNormal();
  // Paging restarted, the screen drawn afresh from row 0, the pointer shown: the mode in force.
  void RestartScreen() {
    paging_.RestartWaterfall({.current_row = 0,
                              .hide_pointer_first = false,
                              .show_pointer_after = true,
                              .waterfall_viewport = false,
                              .vu_meter = std::nullopt});
  }
  // Without 640x350 the program cannot go on: it says so on the text screen and ends.
  void EndWithoutGraphics();
  // The largest triplex size, at most the one wanted, at which the messages fit the screen whole.
  int MessageFontSize();

  platform::Machine& machine_;
  display::Surface& surface_;
  display::ScreenLayout& layout_;
  display::WaterfallPaging& paging_;
  display::Alerts& alerts_;
  std::function<void()> stop_capture_;
};

}  // namespace talven::core
