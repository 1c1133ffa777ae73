#pragma once
#include <cstdint>
#include <vector>

#include "platform/video/frame_render.h"
#include "platform/video/video.h"

namespace talven::host {

// A run of frame rows [first_row, end_row).
struct RowRun {
  int first_row;
  int end_row;
};

// The picture the window shows, kept up to date from the video with as little work as a frame needs:
// in graphics mode the visible page's colour bytes are compared with those last shown, and only the
// rows that differ are rendered (a waterfall row and a readout, typically, against the whole page).
// Text mode, a mode or page switch and the first frame render everything.
class PageChanges {
 public:
  // Brings `Shown()` up to date; the rows that changed, runs closer than kRunGapRows joined, or
  // `whole` when everything may have.
  struct Update {
    bool whole = false;
    const std::vector<RowRun>* runs = nullptr;
  };
  Update Refresh(const platform::Video& video);
  const platform::RgbImage& Shown() const { return shown_; }
  // The next Refresh renders everything.
  void Forget() { valid_ = false; }

  // Changed rows this close together are one run: a few unchanged rows cost less to send than
  // another rectangle.
  static constexpr int kRunGapRows = 4;

 private:
  platform::RgbImage shown_;
  std::vector<uint8_t> shown_colours_;  // the graphics page's bytes behind shown_
  int shown_page_ = -1;
  bool valid_ = false;
  std::vector<RowRun> runs_;
};

}  // namespace talven::host
