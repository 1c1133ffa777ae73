#pragma once
#include <cstdint>
#include <vector>

#include "platform/video/video.h"

namespace talven::platform {

// A rendered picture of the display, 0xRRGGBB per pixel, row-major.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;

  uint32_t At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// What the monitor shows: the visible graphics page, or in text mode the 80x25 text screen drawn with
// the 8x16 console font (640x400; attribute low nibble foreground, high nibble background).
RgbImage RenderVisible(const Video& video);
// One graphics page in the standard palette; empty when the page does not exist.
RgbImage RenderPage(const Video& video, int page);
// One row of an existing graphics page into `out` (Video::kGraphicsWidth pixels): what a presenter
// that knows which rows changed renders, rather than the whole page.
void RenderPageRow(const Video& video, int page, int row, uint32_t* out);
// The text screen alone, whatever mode is active.
RgbImage RenderTextScreen(const Video& video);

}  // namespace talven::platform
