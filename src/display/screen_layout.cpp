/*
 * Paints the fixed parts of the top area and rewrites its changing values while the waterfall is
 * in progress. ResetScreen prepares each page through DrawTopArea, whose coordinates count from
 * the window in force, so a viewport must be set first. Status values go through RewriteStatusBox,
 * which borrows a small window and then gives back the waterfall viewport and point. All of them
 * share the Surface's one window and colour, so a method that changes the colour leaves
 * kTextColour for the next.
 */
#include "display/screen_layout.h"

#include <cstdio>
#include <string>

#include "analysis/analysis_state.h"
#include "analysis/round_half_even.h"

namespace talven::display {

namespace {

constexpr int kTitleColour = 11;
constexpr int kHelpColour = 7;
constexpr int kFrameColour = 15;
constexpr int kGapColour = 0;
constexpr int kAxisStepHz = 100;
constexpr int kAxisLabelY = 45;
constexpr int kAxisLabelShift = 11;
constexpr int kTickTop = 55;
constexpr int kTickBottom = 60;
constexpr int kAxisRightMargin = 50;

// A kilohertz label with one decimal and a minimum width of 2.
std::string AxisLabel(float kilohertz) {
  char text[16];
  std::snprintf(text, sizeof text, "%2.1f", static_cast<double>(kilohertz));
  return text;
}

}  // namespace

void ScreenLayout::SetTopViewport() { surface_.SetDrawingWindow(0, 0, 639, kTopAreaBottom, true); }

void ScreenLayout::SetWaterfallViewport() {
  surface_.SetDrawingWindow(0, kWaterfallTop, surface_.LargestX(), surface_.LargestY(), true);
}

void ScreenLayout::DrawTopArea() {
  surface_.SetDrawColour(kTitleColour);
  surface_.WriteTextAt(225, 0, "TALVEN 3.2");
  surface_.SetDrawColour(kHelpColour);
  surface_.WriteTextAt(150, 12, "[F1] Utilities      [Alt-X] to exit");
  surface_.WriteTextAt(150, 23, "[C] to Clr Screen   [F7] to save image");
  surface_.WriteTextAt(150, 35, "[+/-] to change color level");
  surface_.SetDrawColour(kTextColour);
  surface_.WriteTextAt(0, 35, "KHz");
  DrawFrequencyAxis();
  surface_.WriteTextAt(490, 0, "Max Freq=         ");
  surface_.WriteTextAt(490, 10, "CPU Time=      ");
  if (vu_meter_on_) DrawVuFrame();
}

void ScreenLayout::DrawFrequencyAxis() {
  const double bins_per_hz = analysis_.BinsPerHz();
  const double pixels_per_bin = analysis_.PixelsPerBin();
  const double band_end_x = analysis_.BandHighBin() * pixels_per_bin;
  int16_t frequency_hz = 0;
  while (true) {
    frequency_hz = static_cast<int16_t>(frequency_hz + kAxisStepHz);
    const float label_khz = static_cast<float>(frequency_hz) / 1000.0f;
    // With 0.1 bins per Hz, 2 pixels per bin and a low bin of 0, 300 Hz is bin 30 and lands at x =
    // 60.
    const int x = static_cast<int>(
        analysis::RoundHalfEven((frequency_hz * bins_per_hz - analysis_.BandLowBin()) * pixels_per_bin));
    // A label starts 11 pixels left of its tick, so x = 11 is the first whose label begins on the
    // window.
    if (x > 10 && x < 770) surface_.WriteTextAt(x - kAxisLabelShift, kAxisLabelY, AxisLabel(label_khz));
    if (x >= 0) surface_.DrawLine(x, kTickTop, x, kTickBottom);
    // Tested after drawing, so the first mark less than 50 pixels from the band's end is still
    // drawn.
    if (band_end_x < x + kAxisRightMargin) break;
  }
}

void ScreenLayout::ResetScreen() {
  surface_.SetDrawPage(0);
  surface_.SetShowPage(0);
  // The flag must already agree with the Surface's mode, which is not changed here: 640x480 has no
  // page 1 to select.
  const int page_count = hi_res_mode_ ? 1 : 2;
  for (int page = 0; page < page_count; ++page) {
    surface_.ClearScreen();
    SetTopViewport();
    DrawTopArea();
    if (!hi_res_mode_) surface_.SetDrawPage(1);
  }
  surface_.SetDrawPage(0);
  surface_.SetShowPage(0);
  // With the meter on, DrawTopArea ends in DrawVuFrame, which leaves its own small window in
  // force.
  SetTopViewport();
}

template <typename Draw>
void ScreenLayout::RewriteStatusBox(int x1, int y1, int x2, int y2, Draw draw) {
  KeepingWaterfallPoint([&] {
    // Clipping is off, so text has to fit the box: any excess would be drawn outside it and
    // outlive the next clear.
    surface_.SetDrawingWindow(x1, y1, x2, y2, false);
    surface_.ClearDrawingWindow();
    draw();
  });
}

void ScreenLayout::ShowMaxFreq(std::string_view max_freq_text) {
  RewriteStatusBox(570, 0, 639, 8, [&] { surface_.WriteTextAt(0, 0, max_freq_text); });
}

void ScreenLayout::ShowCpuTime(std::string_view cpu_time_text) {
  RewriteStatusBox(570, 10, 605, 18, [&] { surface_.WriteTextAt(0, 0, std::string(cpu_time_text) + "%"); });
}

void ScreenLayout::ShowGain() {
  RewriteStatusBox(380, 35, 425, 43, [&] {
    surface_.SetDrawColour(kTitleColour);
    surface_.WriteTextAt(0, 0, std::to_string(analysis_.Gain()));
  });
  surface_.SetDrawColour(kTextColour);
}

// Windows are given in screen coordinates, shapes from each window's corner: the second frame's 0
// to 51 covers columns 53 to 104.
void ScreenLayout::DrawVuFrame() {
  vu_meter_on_ = true;
  surface_.SetDrawingWindow(0, 0, 105, 18, true);
  surface_.ClearDrawingWindow();

  surface_.SetDrawColour(kFrameColour);
  surface_.SetDrawingWindow(0, 0, 51, 8, true);
  surface_.DrawRectangle(0, 0, 51, 8);
  for (int x : {12, 25, 38}) {
    surface_.SetPixel(x, 0, kGapColour);
    surface_.SetPixel(x, 8, kGapColour);
  }

  surface_.SetDrawColour(kFrameColour);
  surface_.SetDrawingWindow(53, 0, 104, 8, true);
  surface_.DrawRectangle(0, 0, 51, 8);
  for (int x : {13, 26, 39}) surface_.SetPixel(x, 0, kGapColour);
  for (int x : {12, 25, 38}) surface_.SetPixel(x, 8, kGapColour);

  surface_.SetDrawingWindow(0, 10, 85, 18, true);
  surface_.SetDrawColour(kFrameColour);
  surface_.WriteTextAt(22, 0, "-");
  surface_.WriteTextAt(75, 0, "+");

  surface_.SetDrawingWindow(41, 12, 66, 20, true);
  surface_.SetDrawColour(kHelpColour);
  surface_.WriteTextAt(0, 0, "Lvl");
  surface_.SetDrawColour(kTextColour);
}

}  // namespace talven::display
