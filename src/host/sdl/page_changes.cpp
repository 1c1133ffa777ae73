/*
 * Keeps a rendered picture in step with the video and reports which rows changed. Rows are
 * compared as raw colour bytes, so the saved bytes and the rendered pixels must be updated
 * together.
 */
#include "host/sdl/page_changes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace talven::host {

PageChanges::Update PageChanges::Refresh(const platform::Video& video) {
  // The returned update points at this vector, so its runs last only until the next Refresh.
  runs_.clear();
  const bool graphics = video.CurrentMode() == platform::Video::Mode::kGraphics;
  const int page = video.VisiblePage();
  const int width = platform::Video::kGraphicsWidth;
  if (!graphics || !valid_ || page != shown_page_ || shown_.height != video.Height() ||
      shown_.width != width) {
    shown_ = platform::RenderVisible(video);
    // Stays false after text mode, whose next Refresh therefore renders everything again.
    valid_ = graphics;
    shown_page_ = page;
    if (graphics) {
      const uint8_t* colours = video.PagePixels(page);
      shown_colours_.assign(colours, colours + static_cast<std::ptrdiff_t>(width) * shown_.height);
    }
    return {true, &runs_};
  }
  const uint8_t* colours = video.PagePixels(page);
  for (int row = 0; row < shown_.height; ++row) {
    const std::ptrdiff_t offset = std::ptrdiff_t{row} * width;
    if (std::memcmp(colours + offset, shown_colours_.data() + offset, static_cast<size_t>(width)) == 0)
      continue;
    std::copy(colours + offset, colours + offset + width, shown_colours_.begin() + offset);
    platform::RenderPageRow(video, page, row, shown_.pixels.data() + offset);
    // After run [10, 11), row 14 leaves a gap of 3 and extends it to [10, 15); row 15 would start
    // a new run.
    if (!runs_.empty() && row - runs_.back().end_row < kRunGapRows) {
      runs_.back().end_row = row + 1;
    } else {
      runs_.push_back({row, row + 1});
    }
  }
  return {false, &runs_};
}

}  // namespace talven::host
