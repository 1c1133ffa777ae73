#pragma once
#include <string_view>

#include "display/surface/surface.h"
#include "display/waterfall_geometry.h"

// Read through the reference it is given, so its callers need not see analysis/.
namespace talven::analysis {
class AnalysisState;
}  // namespace talven::analysis

namespace talven::display {

// The top area of the main program's screen (title, help lines, frequency axis, status values, VU
// frame), the two viewports through which everything else draws, and the two things that decide what
// the screen holds: the display mode (640x350 with two pages, or 640x480 with one) and the VU meter.
class ScreenLayout {
 public:
  static constexpr int kTextColour = 14;  // the drawing colour between drawing steps

  ScreenLayout(Surface& surface, const analysis::AnalysisState& analysis)
      : surface_(surface), analysis_(analysis) {}

  // Start-up: 640x350 with the VU meter shown.
  void ResetModes() {
    hi_res_mode_ = false;
    vu_meter_on_ = true;
  }
  bool HiResMode() const { return hi_res_mode_; }
  void SetHiResMode(bool on) { hi_res_mode_ = on; }
  bool VuMeterOn() const { return vu_meter_on_; }
  // Takes effect at the next ResetScreen; DrawVuFrame turns the meter on by itself.
  void SetVuMeterOn(bool on) { vu_meter_on_ = on; }

  void SetTopViewport();
  void SetWaterfallViewport();
  // Draws the normal top area into the viewport in force; clears nothing.
  void DrawTopArea();
  // Clears the page(s) and draws the top area on each; page 0 visible and active, top viewport in force.
  void ResetScreen();
  void ShowMaxFreq(std::string_view max_freq_text);
  void ShowCpuTime(std::string_view cpu_time_text);
  void ShowGain();
  // The fixed parts of the VU meter; turns the meter on.
  void DrawVuFrame();
  // Runs `draw`, then puts back the waterfall viewport and the current point it found: a status value
  // is rewritten between waterfall rows without disturbing the row in progress.
  template <typename Draw>
  void KeepingWaterfallPoint(Draw draw) {
    const int saved_x = surface_.CurrentX();
    const int saved_y = surface_.CurrentY();
    draw();
    SetWaterfallViewport();
    surface_.SetCurrentPoint(saved_x, saved_y);
  }

 private:
  void DrawFrequencyAxis();
  // Rewrites one status box and puts the waterfall viewport and the current point back.
  template <typename Draw>
  void RewriteStatusBox(int x1, int y1, int x2, int y2, Draw draw);

  Surface& surface_;
  const analysis::AnalysisState& analysis_;
  bool hi_res_mode_ = false;
  bool vu_meter_on_ = true;
};

}  // namespace talven::display
