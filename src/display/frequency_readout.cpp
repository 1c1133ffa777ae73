/*
 * Runs a two-step measurement with the pointer: a left press marks a column and shows its
 * frequency, and a right press then shows the distance from it and ends the measurement.
 * ReadoutStep keeps the two marks and picks the readout, and both readouts draw through
 * DrawOnBothPages.
 */
#include "display/frequency_readout.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/round_half_even.h"

namespace talven::display {

namespace {

struct Line {
  int left, top, right, bottom;
};
constexpr Line kFrequencyLine = {490, 20, 639, 28};
constexpr Line kOffsetLine = {490, 30, 639, 38};

// Leaves the line's window in force, so text written at 0, 0 afterwards starts at that line's
// corner.
void ClearLine(Surface& surface, const Line& line) {
  surface.SetDrawingWindow(line.left, line.top, line.right, line.bottom, true);
  surface.ClearDrawingWindow();
}

}  // namespace

std::string FrequencyReadout::FrequencyText(int16_t column) {
  // Only the scaled column is rounded; the whole-number start is added afterwards.
  const auto hz = static_cast<int>(analysis::RoundHalfEven(column * kHzPerColumn)) + kHzAtColumn0;
  char text[32];
  std::snprintf(text, sizeof text, "Freq:  %4d hz", hz);
  return text;
}

std::string FrequencyReadout::OffsetText(int16_t anchor_column, int16_t column) {
  // The direction does not matter: from column 300, both 260 and 340 are 40 columns away.
  const double hz = std::abs(anchor_column - column) * kHzPerColumn;
  char text[32];
  std::snprintf(text, sizeof text, "Offset:%4d hz", static_cast<int>(analysis::RoundHalfEven(hz)));
  return text;
}

void FrequencyReadout::Reset() {
  first_marked_ = false;
  second_marked_ = false;
  readout_holdoff_ = 0;
}

void FrequencyReadout::ReadoutStep() {
  const uint16_t buttons = pointer_.PointerButtons();
  // Exact comparisons: both buttons together give 3 and set no mark. A left button still held
  // after the hold-off moves the anchor to the pointer's present column.
  if (buttons == kLeftButton) first_marked_ = true;
  if (buttons == kRightButton && first_marked_) second_marked_ = true;
  if (first_marked_ && second_marked_) {
    ShowOffset();
  } else if (first_marked_) {
    ShowFrequency();
  }
}

void FrequencyReadout::ShowFrequency() {
  freq_anchor_x_ = pointer_.PointerX();
  readout_holdoff_ = kHoldoffPasses;
  DrawOnBothPages(FrequencyText(pointer_.PointerX()), true);
}

void FrequencyReadout::ShowOffset() {
  readout_holdoff_ = kHoldoffPasses;
  DrawOnBothPages(OffsetText(freq_anchor_x_, pointer_.PointerX()), false);
  // With both marks gone, a right press does nothing until the next left press.
  first_marked_ = false;
  second_marked_ = false;
}

void FrequencyReadout::DrawOnBothPages(const std::string& text, bool clear_frequency_line) {
  // The second pass writes on the page not shown, so the readout survives the next page change. In
  // 640x480 there is no page 1: the surface refuses it and both passes write on page 0.
  const int shown_page = paging_.ShowingPage0() ? 0 : 1;
  const int hidden_page = paging_.ShowingPage0() ? 1 : 0;
  const Line& text_line = clear_frequency_line ? kFrequencyLine : kOffsetLine;
  for (int pass = 0; pass < 2; ++pass) {
    // A new frequency makes the old offset obsolete, whereas an offset leaves the frequency above
    // it standing.
    if (clear_frequency_line) ClearLine(surface_, kOffsetLine);
    ClearLine(surface_, text_line);
    surface_.SetDrawColour(kReadoutColour);
    surface_.WriteTextAt(0, 0, text);
    // With page 0 shown, the first pass writes there, this selects page 1 for the second, and the
    // line after the loop returns to page 0. The shown page must be the draw page on entry.
    surface_.SetDrawPage(hidden_page);
  }
  surface_.SetDrawPage(shown_page);
  surface_.SetDrawColour(ScreenLayout::kTextColour);
  layout_.SetWaterfallViewport();
}

}  // namespace talven::display
