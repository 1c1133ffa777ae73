#pragma once
#include <string_view>

#include "analysis/analysis_state.h"
#include "core/program_state.h"
#include "display/surface/surface.h"

namespace talven::display {

// The top area of the main program's screen (title, help lines, frequency axis, status values, VU
// frame) and the two viewports through which everything else draws.
class ScreenLayout {
 public:
  static constexpr int kWaterfallTop = 60;
  static constexpr int kTopAreaBottom = 59;
  static constexpr int kTextColour = 14;  // the drawing colour between drawing steps

  ScreenLayout(Surface& surface, core::ProgramState& state, const analysis::AnalysisState& analysis)
      : surface_(surface), state_(state), analysis_(analysis) {}

  void SetTopViewport();
  void SetWaterfallViewport();
  // Draws the normal top area into the viewport in force; clears nothing.
  void DrawTopArea();
  // Clears the page(s) and draws the top area on each; page 0 visible and active, top viewport in force.
  void ResetScreen();
  void ShowMaxFreq();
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
  core::ProgramState& state_;
  const analysis::AnalysisState& analysis_;
};

}  // namespace talven::display
