#include "display/vu_meter.h"

#include <cmath>
#include <cstdio>

#include "analysis/round_half_even.h"

namespace talven::display {

namespace {

// Inside the left box: the negative peak grows leftwards from its right edge.
constexpr int kLeftBarX1 = 1;
constexpr int kLeftBarX2 = 50;
constexpr int kLeftBarRightEdge = 50;  // the bar of r columns starts at kLeftBarRightEdge - r
// Inside the right box: the positive peak grows rightwards from its left edge.
constexpr int kRightBarX1 = 54;
constexpr int kRightBarX2 = 103;
constexpr int kBarY1 = 1;
constexpr int kBarY2 = 7;
constexpr int kBarBottom = kBarY2 - kBarY1;
constexpr int kRedStartRight = 35;  // the right bar is red from this column
constexpr int kRedEndLeft = 14;     // the left bar is red up to this column (35 from its right edge)
// The two numbers under the boxes.
constexpr int kNumbersX1 = 0;
constexpr int kNumbersY1 = 20;
constexpr int kNumbersX2 = 103;
constexpr int kNumbersY2 = 28;
constexpr int kMinNumberX = 10;
constexpr int kMaxNumberX = 70;
constexpr double kShortestBarPx = 1.0;

int Rounded(double length) { return static_cast<int>(analysis::RoundHalfEven(length)); }

// A value with no decimals in a field of at least three characters.
std::string NumberText(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%3.0f", value);
  return text;
}

}  // namespace

double VuMeter::BarLength(double magnitude) {
  return magnitude >= 1.0 ? 10.0 * std::log(magnitude) + 1.0 : 0.0;
}

void VuMeter::UpdateVuMeter() {
  layout_.KeepingWaterfallPoint([this] { DrawVuBars(analysis_.FrameMax(), analysis_.FrameMin()); });
}

void VuMeter::DrawVuBars(double max, double min) {
  surface_.SetDrawingWindow(kLeftBarX1, kBarY1, kLeftBarX2, kBarY2, true);
  surface_.SetFill(Surface::kFillSolid, kBarColour);
  surface_.ClearDrawingWindow();
  const double left_length = min > -1.0 ? 0.0 : BarLength(std::fabs(min));
  const int left_start = kLeftBarRightEdge - Rounded(left_length);
  if (left_length >= kShortestBarPx) surface_.FillBox(left_start, 0, kLeftBarRightEdge - 1, kBarBottom);
  if (left_length > kRedThresholdPx) {
    surface_.SetFill(Surface::kFillSolid, kOverColour);
    surface_.FillBox(left_start, 0, kRedEndLeft, kBarBottom);
  }

  surface_.SetDrawingWindow(kRightBarX1, kBarY1, kRightBarX2, kBarY2, true);
  surface_.SetFill(Surface::kFillSolid, kBarColour);
  surface_.ClearDrawingWindow();
  const double right_length = max >= 1.0 ? BarLength(max) : 0.0;
  const int right_end = Rounded(right_length);
  if (right_length >= kShortestBarPx) surface_.FillBox(0, 0, right_end, kBarBottom);
  if (right_length > kRedThresholdPx) {
    surface_.SetFill(Surface::kFillSolid, kOverColour);
    surface_.FillBox(kRedStartRight, 0, right_end, kBarBottom);
  }

  surface_.SetDrawingWindow(kNumbersX1, kNumbersY1, kNumbersX2, kNumbersY2, true);
  surface_.ClearDrawingWindow();
  surface_.SetDrawColour(kNumberColour);
  surface_.WriteTextAt(kMinNumberX, 0, NumberText(min));
  surface_.WriteTextAt(kMaxNumberX, 0, NumberText(max));
}

}  // namespace talven::display
