#pragma once
#include <cstdint>
#include <string>

#include "analysis/band.h"
#include "display/screen_layout.h"
#include "display/surface/surface.h"
#include "display/waterfall_paging.h"
#include "pointer/pointer.h"

namespace talven::display {

// The pointer's frequency readouts at the top right: a left press shows the frequency of the pointer's
// column ("Freq:"), a right press after it the distance in hertz from that column ("Offset:"). Served
// from the half wait's poll loop; each readout holds further ones off for a number of poll passes.
class FrequencyReadout {
 public:
  static constexpr double kHzPerColumn = analysis::kReadoutHzPerColumn;
  static constexpr int kHzAtColumn0 = analysis::kReadoutHzAtColumn0;
  static constexpr int16_t kHoldoffPasses = 5000;
  static constexpr int kReadoutColour = 7;
  static constexpr uint16_t kLeftButton = 1;
  static constexpr uint16_t kRightButton = 2;

  FrequencyReadout(Surface& surface, ScreenLayout& layout, const pointer::Pointer& pointer,
                   const WaterfallPaging& paging)
      : surface_(surface), layout_(layout), pointer_(pointer), paging_(paging) {}

  // The button logic, run by the wait when the hold-off is over and a button is down.
  void ReadoutStep();
  void ShowFrequency();
  void ShowOffset();

  // The texts as drawn.
  static std::string FrequencyText(int16_t column);
  static std::string OffsetText(int16_t anchor_column, int16_t column);

  // Start-up: nothing marked, no hold-off.
  void Reset();
  bool FirstMarked() const { return first_marked_; }
  bool SecondMarked() const { return second_marked_; }
  int16_t FreqAnchorX() const { return freq_anchor_x_; }
  // The poll passes left before a held button shows the next readout; the half wait counts them down.
  int16_t& ReadoutHoldoff() { return readout_holdoff_; }

 private:
  // Draws the text on the shown page and then on the other one, clearing the given lines first; ends
  // on the shown page with the waterfall viewport and the usual colour in force.
  void DrawOnBothPages(const std::string& text, bool clear_frequency_line);

  Surface& surface_;
  ScreenLayout& layout_;
  const pointer::Pointer& pointer_;
  const WaterfallPaging& paging_;
  bool first_marked_ = false;
  bool second_marked_ = false;
  int16_t freq_anchor_x_ = 0;
  int16_t readout_holdoff_ = 0;
};

}  // namespace talven::display
