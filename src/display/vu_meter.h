#pragma once
#include "analysis/analysis_state.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"

namespace talven::display {

// The moving parts of the VU meter: a bar on a logarithmic scale for each of the frame's sample
// extremes, inside the boxes ScreenLayout::DrawVuFrame draws, and the two values as numbers.
class VuMeter {
 public:
  static constexpr int kBarColour = 2;      // green
  static constexpr int kOverColour = 4;     // red, beyond kRedThresholdPx
  static constexpr int kNumberColour = 14;  // also the colour left in force
  static constexpr double kRedThresholdPx = 35.0;

  VuMeter(Surface& surface, ScreenLayout& layout, const analysis::AnalysisState& analysis)
      : surface_(surface), layout_(layout), analysis_(analysis) {}

  // Draws the bars and numbers of the frame just converted; leaves the waterfall viewport in force
  // with the current point where it was.
  void UpdateVuMeter();
  // Both bars and both numbers from the two values.
  void DrawVuBars(double max, double min);

  // Bar length in pixels for a value's magnitude: 10 ln|v| + 1, or 0 below 1.
  static double BarLength(double magnitude);

 private:
  Surface& surface_;
  ScreenLayout& layout_;
  const analysis::AnalysisState& analysis_;
};

}  // namespace talven::display
